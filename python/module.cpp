// _kestavo: the engine and the class-list library for Python. The Python
// package (kestavo/__init__.py) gives the names users call; this module
// does the work: cells read from Python objects, graded with the GIL
// released, and the results made into Python texts again.

#include "classlist/class_list.h"
#include "classlist/columns.h"
#include "classlist/input_file.h"
#include "classlist/mark_grader.h"
#include "classlist/messages.h"
#include "classlist/request.h"
#include "classlist/row_format.h"
#include "classlist/scale_text.h"
#include "classlist/summary.h"
#include "grading/course.h"
#include "grading/grading.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace py = pybind11;

namespace {

// Beyond the double range either way, as the engine reads it.
constexpr std::string_view kBeyondRange = "1e99999";
// An infinite float or Decimal is handed on as one of these two texts, because the words "inf" or
// "Infinity" are not decimal numbers. The engine then meets an ordinary number that is far too
// large or far too small.
constexpr std::string_view kBeyondRangeBelow = "-1e99999";

// Cells as a class list holds them, their texts in one buffer.
class Cells {
  public:
    // A number's cell: a Number, or where no decimal comma is read, the
    // text of the same bytes, which grades the same and which the grader
    // keeps the grade of for the rows after.
    explicit Cells(bool numbersAsTexts = false)
        : numberKind_(numbersAsTexts ? classlist::CellKind::Text : classlist::CellKind::Number) {}
    // Lets one object serve chunk after chunk in GradeMany. Views handed out by operator[] must
    // not be used after this.
    void clear() {
        bytes_.clear();
        items_.clear();
    }
    // A missing value still takes an item, so that the n-th cell stays the n-th row of the chunk.
    void empty() { items_.push_back({classlist::CellKind::Empty, 0, 0}); }
    // The offset is taken before the append, and offsets are kept rather than views because
    // growing bytes_ may move it. Adding "85" and then "7.5" gives the items (0, 2) and (2, 3)
    // over the bytes "857.5".
    void add(classlist::CellKind kind, std::string_view text) {
        items_.push_back({kind, bytes_.size(), text.size()});
        bytes_.append(text);
    }
    // A double by its shortest exact text; NaN is no number.
    template <class Float>
    void number(Float value) {
        // NaN has to go first: to_chars would write it as the text "nan".
        if (std::isnan(value)) return empty();
        if (std::isinf(value))
            return add(numberKind_, value > 0 ? kBeyondRange : kBeyondRangeBelow);
        // The shortest text of a double that reads back exactly has at most 24 characters, so the
        // result's error code needs no look. The template keeps a float a float: 0.1f is written
        // "0.1", while the same value widened to double would be "0.10000000149011612".
        char text[64];
        const auto written = std::to_chars(text, text + sizeof text, value);
        add(numberKind_, std::string_view(text, std::size_t(written.ptr - text)));
    }
    template <class Integer>
    void integer(Integer value) {
        // A 64-bit integer takes at most 20 characters, as in "-9223372036854775808".
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, value);
        add(numberKind_, std::string_view(text, std::size_t(written.ptr - text)));
    }
    // For callers that already have the decimal text. It goes through numberKind_ like the other
    // numbers, so one Cells object never mixes two kinds for its numbers.
    void numberText(std::string_view text) { add(numberKind_, text); }
    std::size_t size() const { return items_.size(); }
    // The text is a view into bytes_ and holds only until the next add or clear. The index is not
    // checked; callers stay below size().
    classlist::Cell operator[](std::size_t i) const {
        const Item& item = items_[i];
        return {.text = std::string_view(bytes_).substr(item.offset, item.size), .kind = item.kind};
    }

  private:
    // Set once by the constructor. It governs numbers only: a Python str is added as Text whatever
    // this says.
    classlist::CellKind numberKind_;
    struct Item {
        classlist::CellKind kind;
        std::size_t offset, size;
    };
    // The texts stand end to end with no separator; only the offsets and sizes in items_ tell them
    // apart.
    std::string bytes_;
    std::vector<Item> items_;
};

// The Python types a cell may come from, looked up once; pandas' missing
// values once pandas is imported. Kept to the end of the process: the
// interpreter is gone before static objects are destroyed.
struct CellTypes {
    // The two pandas members stay null until isPandasMissing finds pandas loaded, and a null
    // pandasNa is what makes it look again.
    py::object decimal, float32, pandasNa, pandasNaT;

    // The first call imports modules, so it must be made with the GIL held. If an import throws,
    // the static stays unset and the next call tries again.
    static CellTypes& Get() {
        static CellTypes* const types = [] {
            auto* found = new CellTypes;
            found->decimal = py::module_::import("decimal").attr("Decimal");
            found->float32 = py::module_::import("numpy").attr("float32");
            return found;
        }();
        return *types;
    }
    // Looks in sys.modules instead of importing, so a program without pandas does not load it for
    // this test; no value can be pandas' own before pandas is loaded. The "not loaded" answer is
    // not remembered, since pandas may be imported between two calls.
    bool isPandasMissing(py::handle value) {
        if (!pandasNa) {
            const py::dict modules = py::module_::import("sys").attr("modules");
            if (!modules.contains("pandas")) return false;
            pandasNa = modules["pandas"].attr("NA");
            pandasNaT = modules["pandas"].attr("NaT");
        }
        // Compared by identity, because NA == x gives NA again, which has no truth value.
        return value.is(pandasNa) || value.is(pandasNaT);
    }
};

// The view points into the UTF-8 form that Python keeps inside the str object, so it lives only as
// long as that object. A str with a lone surrogate has no UTF-8 form; Python's own error is then
// thrown on.
std::string_view Utf8Of(py::handle text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr) throw py::error_already_set();
    return std::string_view(data, std::size_t(size));
}

// py::str makes a temporary here, so its bytes are copied before it goes; returning the view
// itself would leave it dangling.
std::string StrOf(py::handle value) {
    return std::string(Utf8Of(py::str(value)));
}

// One Python value as a cell: a text, a number by its shortest exact text,
// or none (None, NaN, pandas' NA and NaT).
void AddCell(Cells& cells, py::handle value) {
    // The tests run from the plain Python types to the rarer ones, and their order matters: a type
    // may pass more than one of them, and the first that matches decides.
    PyObject* object = value.ptr();
    if (object == Py_None) return cells.empty();
    if (PyUnicode_Check(object)) return cells.add(classlist::CellKind::Text, Utf8Of(value));
    // bool is a subclass of int, so this must stand before the PyLong_Check below, which would
    // otherwise turn True into the text "True".
    if (PyBool_Check(object))
        throw py::type_error("a mark is a text, a number or None, not a bool");
    // Takes NumPy's float64 scalars as well, since they are a subclass of Python's float.
    if (PyFloat_Check(object)) return cells.number(PyFloat_AS_DOUBLE(object));
    // Written by Python's str rather than through a C integer, so an int past 64 bits keeps its
    // digits instead of overflowing.
    if (PyLong_Check(object)) return cells.numberText(StrOf(value));
    // Fetched only now, so that None, texts, floats and ints are done without importing decimal or
    // NumPy.
    CellTypes& types = CellTypes::Get();
    // NaN and the infinities are sorted out before str, which would write them as words. Any other
    // Decimal keeps its digits as they stand: Decimal("7.50") becomes "7.50", with no detour over
    // a double.
    if (py::isinstance(value, types.decimal)) {
        if (value.attr("is_nan")().cast<bool>()) return cells.empty();
        if (value.attr("is_infinite")().cast<bool>())
            return cells.numberText(value.attr("is_signed")().cast<bool>() ? kBeyondRangeBelow
                                                                           : kBeyondRange);
        return cells.numberText(StrOf(value));
    }
    // float32 is not a Python float, so it gets here. It is cast to float, not double, for the
    // shortest text: 0.1 stays "0.1".
    if (py::isinstance(value, types.float32)) return cells.number(value.cast<float>());
    // Anything that can serve as an index counts as a whole number, which takes in NumPy's integer
    // scalars of each width.
    if (PyIndex_Check(object)) return cells.numberText(StrOf(value));
    // Both attributes are asked for: __float__ alone would also let in types such as Fraction,
    // which instead go on to the type error below.
    if (PyFloat_Check(object) == 0 && PyObject_HasAttrString(object, "__float__") &&
        py::hasattr(value, "dtype"))  // a NumPy floating scalar
        return cells.number(value.cast<double>());
    if (types.isPandasMissing(value)) return cells.empty();
    throw py::type_error("a mark is a text, a number or None, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
}

// The values of a NumPy array of numbers, read without the GIL.
template <class Number>
bool AddNumbers(Cells& cells, const py::array& array, std::size_t from, std::size_t to) {
    // Tests the element type without converting. On false nothing has been added yet, so AddCells
    // can try the next type on the same cells.
    if (!py::isinstance<py::array_t<Number>>(array)) return false;
    // This accessor follows the array's strides but does not check its indexes, so the caller must
    // keep `to` within the array. It throws for an array that is not one-dimensional, which is why
    // AddCells looks at ndim first.
    const auto values = array.unchecked<Number, 1>();
    // From here to the return nothing may touch a Python object: the loop only reads the array's
    // memory and writes to the C++ buffers.
    py::gil_scoped_release released;
    for (std::size_t i = from; i < to; ++i) {
        // Decided at compile time: only floating types have NaN and infinity to test for, and
        // integers go straight to their digits.
        if constexpr (std::is_floating_point_v<Number>)
            cells.number(values(py::ssize_t(i)));
        else
            cells.integer(values(py::ssize_t(i)));
    }
    return true;
}

// Rows `from` to `to` of marks: a NumPy array of numbers, or a sequence of
// Python values (an object array, a list).
void AddCells(Cells& cells, const py::object& values, std::size_t from, std::size_t to) {
    if (py::isinstance<py::array>(values)) {
        const py::array array = values;
        // The chain stops at the first element type that matches, and that call has then added all
        // the rows. Arrays of other types or shapes fall through to the value-by-value path below.
        if (array.ndim() == 1 && (AddNumbers<double>(cells, array, from, to) ||
                                  AddNumbers<float>(cells, array, from, to) ||
                                  AddNumbers<std::int64_t>(cells, array, from, to) ||
                                  AddNumbers<std::int32_t>(cells, array, from, to)))
            return;
    }
    const py::sequence sequence = values;
    // A value that AddCell refuses throws from here, so one unusable mark ends the whole call
    // instead of leaving its row out.
    for (std::size_t i = from; i < to; ++i) AddCell(cells, sequence[i]);
}

// Gives the thresholds as texts, since the engine reads them as a user would type them. None
// stands for the built-in default marks; a given 90.0 becomes "90" by its shortest text, and a str
// is kept unchanged.
std::array<std::string, grading::kPassingGradeCount> ThresholdTexts(const py::object& given) {
    std::array<std::string, grading::kPassingGradeCount> texts;
    const grading::GradeScale& scale = grading::GetGradeScale();
    if (given.is_none()) {
        for (std::size_t row = 0; row < texts.size(); ++row)
            texts[row] = scale.passingRows[row].defaultLowestMark;
        return texts;
    }
    const py::sequence sequence = given;
    // Checked before the loop, which fills an array of fixed size and indexes the sequence by the
    // array's length.
    if (sequence.size() != grading::kPassingGradeCount)
        throw py::value_error("a scale needs 11 thresholds, A+ down to D");
    Cells cells;
    for (std::size_t row = 0; row < texts.size(); ++row) {
        AddCell(cells, sequence[row]);
        // None and NaN both come out as an Empty cell and are refused. The row is counted from 1
        // in the message, so the first entry, row 0, is "threshold 1".
        if (cells[row].kind == classlist::CellKind::Empty)
            throw py::value_error("threshold " + std::to_string(row + 1) + " of the scale is none");
        // Copied into a string of its own, as the view would be lost at the next AddCell.
        texts[row] = cells[row].text;
    }
    return texts;
}

// A failure of the scale's texts as ValueError, in kestavo-grade's words.
[[noreturn]] void ScaleError(const classlist::Failure& failure) {
    throw py::value_error(classlist::FailureMessage(failure, "", classlist::LineBreaks::None));
}

// The scale of grade's and grade_many's arguments: eleven thresholds, a
// preset's name or a scale file's text, or the usual one; with a rounding
// rule over its own, as kestavo-grade's --thresholds, --scale and --rounding.
classlist::Scale GivenScale(const py::object& thresholds, const py::object& scale,
                            const py::object& rounding) {
    // Each of the two would settle the whole scale by itself, so giving both is an error. With
    // neither, ThresholdTexts fills in the defaults; a rounding rule may go with any of these.
    if (!thresholds.is_none() && !scale.is_none())
        ScaleError(classlist::Failure::Of(classlist::Failure::Kind::Usage,
                                          "give either --thresholds or --scale, not both"));
    // Left without a value when no rounding is given, which is how the scale's own rule stays in
    // force on both paths below.
    std::optional<std::string> rule;
    if (!rounding.is_none()) rule = py::cast<std::string>(py::str(rounding));
    if (!scale.is_none()) {
        auto read = classlist::ScaleOfText(py::cast<std::string>(py::str(scale)), rule);
        // ScaleError does not return, so the scale is taken out of `read` only when there is one.
        if (!read) ScaleError(read.error());
        return std::move(*read);
    }
    classlist::Scale window = classlist::WindowFormScale(ThresholdTexts(thresholds));
    if (rule) {
        // On this path the rule has to be read here; for a scale text, ScaleOfText was handed the
        // rule itself.
        const auto read = grading::RoundingRule::Read(*rule);
        if (!read)
            ScaleError(classlist::Failure::Of(classlist::Failure::Kind::NoSuchRounding, *rule));
        window.grades.rounding = *read;
    }
    return window;
}

// The names of the five results a scale gives, as kestavo-grade names its
// columns: None for a column the scale has not.
py::list ResultColumns(const py::object& thresholds, const py::object& scale,
                       const py::object& rounding) {
    // Goes through the same GivenScale as the grading calls, so a scale they would refuse raises
    // the same ValueError here.
    const grading::Scale grades = GivenScale(thresholds, scale, rounding).grades;
    const std::vector<std::string> names = classlist::ResultColumnNames(grades);
    // In the order of the result columns: percentage, grade, points, comment, class. The first two
    // are always there. This order must agree with the column numbers in ResultArrays::set.
    const bool has[] = {true, true, grades.hasPoints, grades.hasComment, grades.hasClass};
    py::list columns;
    // Steps on only for a column that is there, because the other branch leaves names[next++]
    // unevaluated. For a scale with points and class but no comment, the list is names 0, 1 and 2,
    // then None, then name 3.
    std::size_t next = 0;
    for (const bool there : has)
        columns.append(there ? py::object(py::str(names[next++])) : py::object(py::none()));
    return columns;
}

// The texts the results are made of, made once each; with decimal commas,
// the percentage and the points are written with them, as kestavo-grade
// writes a list that has them. None for a column the scale has not.
class ResultTexts {
  public:
    // Makes one Python str per grade and column, which all rows with that grade then share by
    // reference. decimalComma_ is set in the initializer list because Number reads it in the body.
    // Creating the texts needs the GIL.
    ResultTexts(const grading::Scale& scale, bool decimalComma) : decimalComma_(decimalComma) {
        for (const grading::ScaleGrade& grade : scale.grades) {
            letters_.push_back(Text(grade.label));
            // Only the points pass through Number; labels, comments and class texts are kept as
            // the scale has them, so a full stop in a comment is not turned into a comma.
            cgpas_.push_back(scale.hasPoints ? Number(grade.points) : py::none());
            comments_.push_back(scale.hasComment ? Text(grade.comment) : py::none());
            classes_.push_back(scale.hasClass ? Text(grade.classText) : py::none());
        }
    }
    // `row` is the grade's position in the scale, as the outcome's gradeRow gives it. It is not
    // checked, so it must come from grading with the scale this object was built from.
    const py::object& letter(std::size_t row) const { return letters_[row]; }
    const py::object& cgpa(std::size_t row) const { return cgpas_[row]; }
    const py::object& comment(std::size_t row) const { return comments_[row]; }
    const py::object& klass(std::size_t row) const { return classes_[row]; }
    // A list holds few distinct percentages; a bounded table keeps them.
    py::object percentage(std::string_view text) {
        // Looked up by the text as the grader wrote it, before any change to a decimal comma; the
        // stored object already has the comma.
        const auto found = percentages_.find(std::string(text));
        if (found != percentages_.end()) return found->second;
        py::object made = Number(text);
        // Once 65,536 different texts are kept, further ones are still made and returned but not
        // stored. Marks that are all different then cost time, not ever more memory.
        if (percentages_.size() < kKeptPercentages) percentages_.emplace(std::string(text), made);
        return made;
    }

  private:
    static constexpr std::size_t kKeptPercentages = 1 << 16;
    // An empty text becomes None, so a grade without a comment reads the same as a scale without
    // the column.
    static py::object Text(std::string_view text) {
        return text.empty() ? py::object(py::none())
                            : py::object(py::str(text.data(), text.size()));
    }
    py::object Number(std::string_view text) const {
        std::string written(text);
        // "87.5" becomes "87,5".
        if (decimalComma_) std::replace(written.begin(), written.end(), '.', ',');
        return Text(written);
    }
    bool decimalComma_;
    // By the grade's position in the scale.
    std::vector<py::object> letters_, cgpas_, comments_, classes_;
    // Holds references to Python objects, so it may be read, filled and destroyed only with the
    // GIL held.
    std::unordered_map<std::string, py::object> percentages_;
};

// What a row graded to, kept without Python objects while the GIL is released.
struct RowResult {
    // Three cases are told apart: no percentage and not graded leaves the whole row None, a
    // percentage alone fills only the first column, and graded fills the others too.
    bool graded = false;
    std::uint8_t gradeRow = 0, percentageSize = 0;
    // Only the first percentageSize bytes mean anything; the rest is left unset and there is no
    // closing zero.
    char percentage[32];
};

// Copies what the row needs out of the grader's answer, and makes no Python call, because
// GradeMany runs it with the GIL released.
RowResult ResultOf(const classlist::MarkGrade& graded, const grading::GradingOutcome& outcome) {
    RowResult result;
    const classlist::Results& results = graded.results;
    if (results.state == classlist::Results::State::NoMark) return result;
    // Taken before the state is tested for Graded, so that a percentage is kept even for a row
    // that gets no grade.
    if (results.percentageText) {
        result.percentageSize =
            std::uint8_t(std::min(results.percentageText->size(), sizeof result.percentage));
        std::memcpy(result.percentage, results.percentageText->data(), result.percentageSize);
    }
    if (results.state != classlist::Results::State::Graded) return result;
    result.graded = true;
    // Stored only for a graded row; otherwise gradeRow keeps its 0, which would look like the
    // first grade of the scale, so readers must test `graded` first.
    result.gradeRow = std::uint8_t(outcome.gradeRow);
    return result;
}

// Five NumPy object arrays, filled in as the rows are graded.
class ResultArrays {
  public:
    // Each array starts full of None, so rows and columns that are never set need no work and the
    // arrays can be handed out at any point.
    explicit ResultArrays(std::size_t rows) {
        const py::object full = py::module_::import("numpy").attr("full");
        for (std::size_t column = 0; column < arrays_.size(); ++column) {
            arrays_[column] = full(rows, py::none(), "object");
            // The address of the array's own storage. A newly made array is contiguous, so a slot
            // is found by the row number alone.
            slots_[column] = static_cast<PyObject**>(py::array(arrays_[column]).mutable_data());
        }
    }
    // Needs the GIL. `texts` is not const because asking for a percentage may add it to the kept
    // ones.
    void set(std::size_t row, const RowResult& result, ResultTexts& texts) {
        if (result.percentageSize > 0)
            put(0, row, texts.percentage({result.percentage, result.percentageSize}));
        if (!result.graded) return;
        put(1, row, texts.letter(result.gradeRow));
        put(2, row, texts.cgpa(result.gradeRow));
        put(3, row, texts.comment(result.gradeRow));
        put(4, row, texts.klass(result.gradeRow));
    }
    py::tuple arrays() const {
        return py::make_tuple(arrays_[0], arrays_[1], arrays_[2], arrays_[3], arrays_[4]);
    }

  private:
    void put(std::size_t column, std::size_t row, const py::object& text) {
        // The slot already holds None from the constructor, so there is nothing to write.
        if (text.is_none()) return;
        // The array owns one reference for each slot. The new text gets its reference before the
        // old one is dropped; without it, a text shared by many rows would be freed while slots
        // still point to it.
        Py_INCREF(text.ptr());
        Py_XDECREF(slots_[column][row]);
        slots_[column][row] = text.ptr();
    }
    // Owns the arrays and so keeps the addresses in slots_ valid; slots_ owns nothing itself.
    std::array<py::object, 5> arrays_;
    std::array<PyObject**, 5> slots_{};
};

std::size_t LengthOf(const py::object& values) {
    return py::len(values);
}

// grade_many: each mark with its full mark (a sequence of the same length,
// or one value for all) by kestavo-grade's rules for one mark column.
py::tuple GradeMany(const py::object& marks, const py::object& fullMarks, bool fullMarkForAll,
                    const py::object& thresholds, const py::object& scale,
                    const py::object& rounding, bool missingAsZero, bool decimalComma) {
    const std::size_t rows = LengthOf(marks);
    // Checked before any reading, since the NumPy path reads the full marks up to the marks' row
    // numbers without looking at their length.
    if (!fullMarkForAll && LengthOf(fullMarks) != rows)
        throw py::value_error("the marks and the full marks are of different lengths");
    classlist::MarkColumn column;
    column.mark = "mark";
    // These positions are the order of the `cells` array built for each row below; the two must
    // change together.
    classlist::MarkPlaces places{.mark = 0, .fullMark = 1};
    // One full mark for all rows is turned into text once and given to the column itself. With no
    // place for it in the row, the second cell stays a blank filler.
    if (fullMarkForAll) {
        Cells one;
        AddCell(one, fullMarks);
        column.fullMark = std::string(one[0].text);
        places.fullMark = std::nullopt;
    }
    // One grader serves all chunks, so grades it has kept from earlier rows still help in later
    // ones. An unusable scale throws here, before the result arrays are allocated.
    classlist::MarkGrader grader(column, places, GivenScale(thresholds, scale, rounding),
                                 decimalComma, missingAsZero);
    ResultArrays arrays(rows);
    // Built from the grader's own scale, so that a row's gradeRow and the positions in `texts`
    // mean the same grade.
    ResultTexts texts(grader.scale().scale(), decimalComma);
    // Bounds the cells held at one time and takes the GIL back between chunks. 150,000 rows are
    // done as 65,536, 65,536 and 18,928.
    constexpr std::size_t kChunk = 1 << 16;
    // With decimal commas, numbers from Python must stay marked as Number: their texts are written
    // with a point, and the comma rules are meant for texts. Otherwise they go in as Text, for the
    // grader to keep their grades.
    Cells markCells(!decimalComma), fullCells(!decimalComma);
    std::vector<RowResult> results;
    for (std::size_t from = 0; from < rows; from += kChunk) {
        const std::size_t to = std::min(rows, from + kChunk);
        markCells.clear();
        fullCells.clear();
        AddCells(markCells, marks, from, to);
        if (!fullMarkForAll) AddCells(fullCells, fullMarks, from, to);
        // Keeps its storage from chunk to chunk and shrinks for the last one. Old contents do no
        // harm, as the loop writes each element before it is read.
        results.resize(to - from);
        {
            // The braces end the release before the results are stored, which needs the GIL again.
            // Nothing inside may touch `marks`, `fullMarks`, `arrays` or `texts`.
            py::gil_scoped_release released;
            for (std::size_t i = 0; i < to - from; ++i) {
                const classlist::Cell cells[] = {markCells[i],
                                                 fullMarkForAll ? classlist::Cell{} : fullCells[i]};
                // grade hands back a reference, and outcome() takes no row, so both are read for
                // the row just graded and copied before the next one.
                const classlist::MarkGrade& graded = grader.grade(classlist::Row{.cells = cells});
                results[i] = ResultOf(graded, grader.outcome());
            }
        }
        // `i` counts within the chunk, while the arrays cover all rows: in the second chunk, i = 0
        // is row 65,536.
        for (std::size_t i = 0; i < to - from; ++i) arrays.set(from + i, results[i], texts);
    }
    return arrays.arrays();
}

// grade with a scale of any shape, or a rounding rule: the window's rules
// for the mark's texts, the scale's for its grade.
py::tuple GradeOneByScale(const Cells& cells, const classlist::Scale& given) {
    // Expects cell 0 to be the mark and cell 1 the full mark, neither of them Empty; GradeOne sees
    // to both. Only their texts are used, not their kinds.
    const grading::PreparedScale scale(given.grades);
    const grading::GradingOutcome outcome = [&] {
        // The lambda's end is where the GIL is taken back, so the outcome is made without it and
        // the Python texts below are made with it.
        py::gil_scoped_release released;
        return grading::EvaluateWithRule(scale, cells[0].text, cells[1].text);
    }();
    // Gives None both for a column the scale has not and for an empty text, as ResultTexts does
    // for many rows.
    const auto text = [](bool there, std::string_view t) -> py::object {
        return there && !t.empty() ? py::object(py::str(t.data(), t.size()))
                                   : py::object(py::none());
    };
    const py::object percentage =
        text(outcome.percentageDisplay.has_value(), outcome.percentageDisplay.value_or(""));
    // Without a grade, gradeRow must not be used, so this return comes before the scale's grade is
    // looked up. The percentage, if there is one, is still given.
    if (!outcome.grade)
        return py::make_tuple(percentage, py::none(), py::none(), py::none(), py::none());
    const grading::Scale& grades = scale.scale();
    const grading::ScaleGrade& g = grades.grades[outcome.gradeRow];
    return py::make_tuple(percentage, text(true, g.label), text(grades.hasPoints, g.points),
                          text(grades.hasComment, g.comment), text(grades.hasClass, g.classText));
}

// grade: one request, exactly as the window grades it.
py::tuple GradeOne(const py::object& mark, const py::object& fullMark, const py::object& thresholds,
                   const py::object& scale, const py::object& rounding) {
    Cells cells;
    // Both values are converted before anything else, so a value of the wrong type raises a
    // TypeError whatever the scale.
    AddCell(cells, mark);
    AddCell(cells, fullMark);
    // A scale or a rounding rule needs the general evaluation. With only thresholds, or nothing at
    // all, the call goes on to EvaluateGrading below.
    if (!scale.is_none() || !rounding.is_none()) {
        // Read before the test for missing values, so that a wrong scale raises its error even
        // when the mark is None.
        const classlist::Scale given = GivenScale(thresholds, scale, rounding);
        if (cells[0].kind == classlist::CellKind::Empty ||
            cells[1].kind == classlist::CellKind::Empty)
            return py::make_tuple(py::none(), py::none(), py::none(), py::none(), py::none());
        return GradeOneByScale(cells, given);
    }
    grading::GradingInput input{std::string(cells[0].text), std::string(cells[1].text),
                                ThresholdTexts(thresholds)};
    // Tested only after ThresholdTexts has run above, so wrong thresholds are reported for a
    // missing mark as well.
    if (cells[0].kind == classlist::CellKind::Empty || cells[1].kind == classlist::CellKind::Empty)
        return py::make_tuple(py::none(), py::none(), py::none(), py::none(), py::none());
    // The input holds its own copies of the texts, so the evaluation touches no Python object
    // while the GIL is released.
    const grading::GradingOutcome outcome = [&] {
        py::gil_scoped_release released;
        return grading::EvaluateGrading(input);
    }();
    const auto text = [](const std::optional<std::string>& t) -> py::object {
        return t ? py::object(py::str(*t)) : py::object(py::none());
    };
    // A mark may have a percentage to show and still get no grade.
    if (!outcome.grade)
        return py::make_tuple(text(outcome.percentageDisplay), py::none(), py::none(), py::none(),
                              py::none());
    const grading::GradeResult& g = *outcome.grade;
    return py::make_tuple(text(outcome.percentageDisplay), g.gradeLetter, g.cgpaText, g.comment,
                          g.classText);
}

// The names of the added columns, as kestavo-grade names them.
std::vector<std::string> AddedNames(const std::vector<std::string>& header,
                                    const std::vector<std::size_t>& markColumns,
                                    const std::vector<std::string>& resultNames) {
    std::vector<classlist::Cell> cells;
    // Each cell only views its name, so `header` must outlive `cells`; it does, as the caller's
    // argument.
    for (const std::string& name : header) cells.push_back({.text = name});
    return classlist::AddedNames(cells, markColumns, resultNames);
}

// A failure's kind by its name, as Python's ClassListError gives it: every
// kind listed, so that -Wswitch names one left out.
const char* KindName(classlist::Failure::Kind kind) {
    using Kind = classlist::Failure::Kind;
    // The names are the enumerators' own spelling. They are string literals, so the returned
    // pointer stays valid for the whole process.
    switch (kind) {
        case Kind::Usage:
            return "Usage";
        case Kind::ThresholdCount:
            return "ThresholdCount";
        case Kind::Delimiter:
            return "Delimiter";
        case Kind::NoHeaderColumnName:
            return "NoHeaderColumnName";
        case Kind::UnknownColumn:
            return "UnknownColumn";
        case Kind::UnknownFullMarkColumn:
            return "UnknownFullMarkColumn";
        case Kind::OutputIsInput:
            return "OutputIsInput";
        case Kind::FilesAreOne:
            return "FilesAreOne";
        case Kind::CannotRead:
            return "CannotRead";
        case Kind::CannotWrite:
            return "CannotWrite";
        case Kind::InputShortened:
            return "InputShortened";
        case Kind::UnterminatedQuote:
            return "UnterminatedQuote";
        case Kind::MisplacedQuote:
            return "MisplacedQuote";
        case Kind::EmptyList:
            return "EmptyList";
        case Kind::RowTooLong:
            return "RowTooLong";
        case Kind::NotText:
            return "NotText";
        case Kind::WorkbookAsCsv:
            return "WorkbookAsCsv";
        case Kind::LinkNotFollowed:
            return "LinkNotFollowed";
        case Kind::WriteProtected:
            return "WriteProtected";
        case Kind::DirectoryNotWritable:
            return "DirectoryNotWritable";
        case Kind::OutputHeldOpen:
            return "OutputHeldOpen";
        case Kind::DeviceName:
            return "DeviceName";
        case Kind::ReadOnlyLost:
            return "ReadOnlyLost";
        case Kind::InvalidUtf16:
            return "InvalidUtf16";
        case Kind::LowestMarkNotANumber:
            return "LowestMarkNotANumber";
        case Kind::LowestMarkOutOfRange:
            return "LowestMarkOutOfRange";
        case Kind::LowestMarksRise:
            return "LowestMarksRise";
        case Kind::ScaleFileHeader:
            return "ScaleFileHeader";
        case Kind::ScaleFileGrade:
            return "ScaleFileGrade";
        case Kind::ScaleFileGradeTwice:
            return "ScaleFileGradeTwice";
        case Kind::ScaleFileGradeMissing:
            return "ScaleFileGradeMissing";
        case Kind::ScaleFileRow:
            return "ScaleFileRow";
        case Kind::ScaleFileFailingRow:
            return "ScaleFileFailingRow";
        case Kind::ScaleFileColumn:
            return "ScaleFileColumn";
        case Kind::ScaleFileLabelEmpty:
            return "ScaleFileLabelEmpty";
        case Kind::ScaleFileLabelTwice:
            return "ScaleFileLabelTwice";
        case Kind::ScaleFileLowestMark:
            return "ScaleFileLowestMark";
        case Kind::ScaleFileLowestMarkRange:
            return "ScaleFileLowestMarkRange";
        case Kind::ScaleFileBelowZero:
            return "ScaleFileBelowZero";
        case Kind::ScaleFilePoints:
            return "ScaleFilePoints";
        case Kind::ScaleFileExtraCell:
            return "ScaleFileExtraCell";
        case Kind::ScaleFileControl:
            return "ScaleFileControl";
        case Kind::ScaleFileSameLowestMark:
            return "ScaleFileSameLowestMark";
        case Kind::ScaleFileGradeCount:
            return "ScaleFileGradeCount";
        case Kind::ScaleFileNoBottom:
            return "ScaleFileNoBottom";
        case Kind::ScaleFileRounding:
            return "ScaleFileRounding";
        case Kind::ScaleFileNotText:
            return "ScaleFileNotText";
        case Kind::NoSuchRounding:
            return "NoSuchRounding";
        case Kind::NoSuchScale:
            return "NoSuchScale";
        case Kind::FullMarkNoNumber:
            return "FullMarkNoNumber";
        case Kind::FullMarkReadsZero:
            return "FullMarkReadsZero";
        case Kind::FullMarkOutOfRange:
            return "FullMarkOutOfRange";
        case Kind::FullMarkGoesOn:
            return "FullMarkGoesOn";
        case Kind::FullMarkIsDate:
            return "FullMarkIsDate";
        case Kind::DamagedWorkbook:
            return "DamagedWorkbook";
        case Kind::WorkbookTooLarge:
            return "WorkbookTooLarge";
        case Kind::WorkbookEntity:
            return "WorkbookEntity";
        case Kind::NotAWorkbook:
            return "NotAWorkbook";
        case Kind::MissingSheet:
            return "MissingSheet";
        case Kind::WorkbookRowTooLong:
            return "WorkbookRowTooLong";
        case Kind::WrittenWorkbookDamaged:
            return "WrittenWorkbookDamaged";
        case Kind::WorkbookLimit:
            return "WorkbookLimit";
        case Kind::SheetPastLimit:
            return "SheetPastLimit";
        case Kind::WorkbookSheets:
            return "WorkbookSheets";
        case Kind::WorkbookNesting:
            return "WorkbookNesting";
        case Kind::SharedStringsTooLarge:
            return "SharedStringsTooLarge";
        case Kind::WorkbookEntityReference:
            return "WorkbookEntityReference";
        case Kind::WorkbookEncrypted:
            return "WorkbookEncrypted";
        case Kind::WorkbooksNotBuilt:
            return "WorkbooksNotBuilt";
        case Kind::WorkbookModule:
            return "WorkbookModule";
        case Kind::MarkColumnTwice:
            return "MarkColumnTwice";
        case Kind::FullMarkColumnTwice:
            return "FullMarkColumnTwice";
        case Kind::HeaderRowUnsure:
            return "HeaderRowUnsure";
        case Kind::HeaderRowMissing:
            return "HeaderRowMissing";
        case Kind::NoFullMark:
            return "NoFullMark";
        case Kind::NoVisibleSheet:
            return "NoVisibleSheet";
        case Kind::SheetNameAmbiguous:
            return "SheetNameAmbiguous";
        case Kind::WrittenWorkbookTooLarge:
            return "WrittenWorkbookTooLarge";
        case Kind::WorkbookNotCopied:
            return "WorkbookNotCopied";
    }
    // Reached only by a value that is none of the listed kinds. There is no default label above,
    // since that would silence the warning for a kind left out.
    return "Usage";
}

// Must be called with the GIL held, so callers that released it have to leave that scope first.
[[noreturn]] void Raise(const classlist::Failure& failure) {
    // The class is looked up at the first failure, not when the module loads, and kept for good
    // without a destructor run at exit, for the same reason as in CellTypes.
    static const py::object* const error =
        new py::object(py::module_::import("kestavo._errors").attr("ClassListError"));
    // Python takes a tuple given here as the arguments of the exception class, so ClassListError
    // is called with these six values in this order. Changing the order or the number means
    // changing the class too.
    PyErr_SetObject(error->ptr(),
                    py::make_tuple(KindName(failure.kind), failure.detail, failure.line,
                                   failure.count, failure.error, failure.texts)
                        .ptr());
    // Takes up the error just set and carries it through the C++ frames, running their
    // destructors, until pybind11 hands it back to Python.
    throw py::error_already_set();
}

// A sink that keeps nothing: reading a list opens a writer that is never used.
class NoSink final : public classlist::ByteSink {
  public:
    // Reports success and drops the bytes, so that whatever the writer may put out on being opened
    // goes nowhere.
    std::expected<void, classlist::Failure> write(std::string_view) override { return {}; }
    // There is no place for scratch data here, so a request for it fails instead of pretending to
    // have one.
    std::expected<classlist::ScratchFile, classlist::Failure> scratch() override {
        return std::unexpected(classlist::Failure::Of(classlist::Failure::Kind::CannotWrite));
    }
    std::string scratchDirectory() const override { return {}; }
};

py::object CellValue(const classlist::Cell& cell) {
    // Only a Number becomes a Python float, from the cell's value and not its text. Dates and
    // percentages stay as the list shows them, so the caller sees the text that was read.
    switch (cell.kind) {
        case classlist::CellKind::Text:
        case classlist::CellKind::Date:
        case classlist::CellKind::Percent:
            return py::str(cell.text.data(), cell.text.size());
        case classlist::CellKind::Number:
            return py::float_(cell.number);
        case classlist::CellKind::Empty:
        case classlist::CellKind::NoValue:
        case classlist::CellKind::NoResult:
            break;
    }
    return py::none();
}

struct OpenFile {
    int fd;
    // Closes the descriptor on each way out, including the exceptions that Raise throws in the
    // middle of reading.
    ~OpenFile() { ::close(fd); }
};

// read_class_list: every row's cells, as the class-list readers find them.
py::tuple ReadClassList(const std::string& path, const std::optional<std::string>& sheet,
                        const std::optional<std::string>& delimiter, bool decimalComma,
                        bool decimalPoint) {
    classlist::Options options;
    options.input = path;
    options.delimiter = delimiter;
    options.sheet = sheet;
    options.decimalComma = decimalComma;
    options.decimalPoint = decimalPoint;
    // Nothing is graded in this function; the full mark is there only to make up the request.
    options.fullMarks = {"1"};
    const auto request = classlist::MakeRequest(options);
    if (!request) Raise(request.error());
    const int fd = classlist::OpenForReading(path);
    if (fd < 0)
        Raise(classlist::Failure::Of(classlist::Failure::Kind::CannotRead, path).withError(errno));
    // Declared before the sink and the format, so it is destroyed after them: the reader never
    // outlives its open descriptor.
    const OpenFile file{fd};
    NoSink sink;
    auto format = classlist::OpenRowFormat(*request, fd, sink);
    if (!format) Raise(format.error());
    py::list rows;
    for (;;) {
        // Each call gives an error, a further batch of rows, or an empty batch at the end. The
        // error has to be tested first, as `next` has no rows to look at then.
        const auto next = format->reader->nextRows();
        if (!next) Raise(next.error());
        if (next->empty()) break;
        for (const classlist::Row& row : *next) {
            // Each row gets a list of its own length; short rows are not filled up.
            py::list cells;
            for (const classlist::Cell& cell : row.cells) cells.append(CellValue(cell));
            rows.append(cells);
        }
    }
    // The second value is what the format settled on for decimal commas, which the caller needs in
    // order to read the number texts the same way.
    return py::make_tuple(rows, format->decimalComma);
}

py::dict SummaryOf(const classlist::Summary& s) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    py::dict grades, classes;
    // Runs one past the passing grades on purpose: the last counter, at index kPassingGradeCount,
    // is the failing grade's, whose letter is kept apart from the passing rows.
    for (std::size_t row = 0; row <= grading::kPassingGradeCount; ++row)
        grades[py::str(std::string(row < grading::kPassingGradeCount ? scale.passingRows[row].letter
                                                                     : scale.failingRow.letter))] =
            s.grades[row];
    // The same layout: after the class bands comes one more counter, for grades that earn no
    // class.
    for (std::size_t band = 0; band <= grading::kClassBandCount; ++band)
        classes[py::str(std::string(band < grading::kClassBandCount
                                        ? scale.classBands[band].classText
                                        : scale.noClassText))] = s.classes[band];
    py::dict summary;
    summary["grades"] = grades;
    summary["classes"] = classes;
    summary["graded"] = s.graded;
    summary["no_mark"] = s.noMark;
    summary["not_graded"] = s.notGraded;
    summary["lowest"] = s.lowest;
    summary["highest"] = s.highest;
    summary["mean"] = s.mean;
    summary["median"] = s.median;
    return summary;
}

// grade_class_list: kestavo-grade's run, from the options as it takes them.
py::dict GradeClassList(const classlist::Options& options) {
    const auto request = classlist::MakeRequest(options);
    if (!request) Raise(request.error());
    // The request is const, so the summary is switched on in a copy.
    classlist::Request wanted = *request;
    wanted.summary = true;  // the figures come back to the caller
    // Reading, grading and writing run without the GIL, letting other Python threads go on. It is
    // back when the lambda returns, before Raise or any dict needs it.
    const auto outcome = [&] {
        py::gil_scoped_release released;
        return classlist::GradeClassList(wanted);
    }();
    if (!outcome) Raise(outcome.error());
    py::list columns;
    for (const classlist::ColumnOutcome& column : outcome->columns) {
        py::dict described;
        described["name"] = column.name;
        described["no_mark"] = column.noMark.count;
        described["dates"] = column.dates.count;
        described["not_graded"] = column.notGraded();
        described["goes_on"] = column.goesOn.count;
        described["comma_cut"] = column.commaCut.count;
        described["outside"] = column.outside.count;
        // The key is left out for a column without a summary, so Python code has to ask whether it
        // is there.
        if (column.summary) described["summary"] = SummaryOf(*column.summary);
        columns.append(described);
    }
    py::dict result;
    result["rows"] = outcome->rows;
    result["blank_rows"] = outcome->blankRows;
    result["decimal_comma"] = outcome->decimalComma;
    result["may_be_wrong"] = outcome->mayBeWrong();
    result["columns"] = columns;
    return result;
}

}  // namespace

// The name must match the built module's file name, or Python cannot import it. The functions are
// bound without argument names, so they take positional arguments only, and the order of the C++
// parameters is what the Python package relies on.
PYBIND11_MODULE(_kestavo, module) {
    module.doc() = "The Kestavo engine and class-list library; use the kestavo package.";
    module.def("grade", &GradeOne);
    module.def("grade_many", &GradeMany);
    module.def("added_names", &AddedNames);
    module.def("result_columns", &ResultColumns);
    module.def("read_class_list", &ReadClassList);
    // Container fields are converted by pybind11/stl.h, which copies. Reading such a field gives a
    // new list, and appending to it changes nothing here; Python has to assign the whole list.
    py::class_<classlist::Options>(module, "Options")
        .def(py::init<>())
        .def_readwrite("input", &classlist::Options::input)
        .def_readwrite("output", &classlist::Options::output)
        .def_readwrite("marks", &classlist::Options::marks)
        .def_readwrite("full_marks", &classlist::Options::fullMarks)
        .def_readwrite("full_mark_columns", &classlist::Options::fullMarkColumns)
        .def_readwrite("thresholds", &classlist::Options::thresholds)
        .def_readwrite("scale_file", &classlist::Options::scaleFile)
        .def_readwrite("delimiter", &classlist::Options::delimiter)
        .def_readwrite("decimal_comma", &classlist::Options::decimalComma)
        .def_readwrite("decimal_point", &classlist::Options::decimalPoint)
        .def_readwrite("header", &classlist::Options::header)
        .def_readwrite("missing_as_zero", &classlist::Options::missingAsZero)
        .def_readwrite("summary_csv", &classlist::Options::summaryCsv)
        .def_readwrite("sheet", &classlist::Options::sheet)
        .def_readwrite("to", &classlist::Options::to)
        .def_readwrite("force", &classlist::Options::force);
    // Bound after the class, so that pybind11 already knows Options when it writes this function's
    // signature.
    module.def("grade_class_list", &GradeClassList);
}
