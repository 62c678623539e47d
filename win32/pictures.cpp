/*
 * Finds baked pictures in the program's resources and draws them at a size that follows the DPI. A
 * returned Picture points straight into the resource's memory, so no pixels are copied and there
 * is nothing to free. An absent or malformed resource gives an empty Picture, which DrawPicture
 * skips.
 */
#include "win32/pictures.h"

#include <string>

namespace kestavo::win32 {
namespace {

// The baked header: "KPIC", width, height, and the pixel format of the
// picture (4: opaque 32-bit pixels). The Qt window reads the same files.
constexpr std::uint32_t kMagic = 0x4349504B;
constexpr std::uint32_t kOpaquePixels = 4;
// Two sides of 16384 at four bytes a pixel make 2^30 bytes, and either side still fits an int.
constexpr std::uint32_t kLargestSide = 1u << 14;

Picture FromResource(const std::wstring& name, int scale) {
    const HRSRC found = FindResourceW(nullptr, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (found == nullptr) return {};
    const DWORD size = SizeofResource(nullptr, found);
    const HGLOBAL loaded = LoadResource(nullptr, found);
    if (loaded == nullptr || size < 16) return {};
    const auto* words = static_cast<const std::uint32_t*>(LockResource(loaded));
    const std::uint32_t width = words[1], height = words[2];
    // The size must match exactly: 100 by 50 pixels need 16 + 20000 bytes. The earlier check for
    // 16 bytes keeps the subtraction from wrapping.
    if (words[0] != kMagic || words[3] != kOpaquePixels || width == 0 || height == 0 ||
        width > kLargestSide || height > kLargestSide ||
        size - 16 != std::uint64_t(width) * height * 4)
        return {};
    return {int(width), int(height), words + 4, scale};
}

// As win32/resource_names.h names them.
std::wstring ResourceName(std::string_view name) {
    std::wstring resource;
    for (const char c : name) {
        if (c >= 'a' && c <= 'z')
            resource += wchar_t(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            resource += wchar_t(c);
        else
            resource += L'_';
    }
    return resource;
}

}  // namespace

Picture LoadPicture(std::string_view name, unsigned dpi) {
    // Above 96 DPI the doubled picture is tried first, and the single one serves where that fails.
    if (dpi > USER_DEFAULT_SCREEN_DPI) {
        const Picture doubled = FromResource(ResourceName(name) + L"_2X", 2);
        if (doubled) return doubled;
    }
    return FromResource(ResourceName(name), 1);
}

SIZE NaturalSize(const Picture& picture, unsigned dpi) {
    // At 144 DPI a picture 200 wide at scale 1 and one 400 wide at scale 2 both come out 300 wide.
    return {MulDiv(picture.width, int(dpi), USER_DEFAULT_SCREEN_DPI * picture.scale),
            MulDiv(picture.height, int(dpi), USER_DEFAULT_SCREEN_DPI * picture.scale)};
}

void DrawPicture(HDC dc, const Picture& picture, int x, int y, unsigned dpi) {
    if (!picture) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const SIZE size = NaturalSize(picture, dpi);
    // An unscaled picture is copied pixel for pixel, with no stretching to blur it.
    if (size.cx == picture.width && size.cy == picture.height) {
        SetDIBitsToDevice(dc, x, y, DWORD(size.cx), DWORD(size.cy), 0, 0, 0, UINT(picture.height),
                          picture.pixels, &info, DIB_RGB_COLORS);
        return;
    }
    SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set after choosing HALFTONE, or brushes may
    // misalign.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, x, y, size.cx, size.cy, 0, 0, picture.width, picture.height, picture.pixels,
                  &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace kestavo::win32
