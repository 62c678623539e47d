#pragma once

// The two sites the window names. Reserved example domains: the program
// points at no real third-party site.
namespace kestavo {

inline constexpr char kStudioHost[] = "www.talvane.example";
inline constexpr char kProgrammerHost[] = "www.morvessa.example";

}  // namespace kestavo
