// tarntool: the strict reading of length texts.
#include "LengthText.h"

namespace tarntool {
namespace {

// Reads the text from its start, one part of the form after the other, and
// stops before the first character that does not fit.
class Reader
{
    // The forms: a plain number with the unit's symbol; feet (ft or ');
    // inches, with a fraction (3 1/2 in, 1/2", 3''); feet and inches
    // (5' 3'', 5ft 3in, 5 3, 5-3, 5' 3 1/2'', 3'').
    enum class Form { plain, feet, inches, feetAndInches };

public:
    static std::size_t end(const std::string& text, const TarnUnit& unit, bool small)
    {
        const std::string symbol = small ? unit.UnitSmall() : unit.Unit();
        Reader reader(text);
        reader.read(formOf(unit, small, symbol), symbol);
        reader.blanks();
        return reader.at_;
    }

private:
    static constexpr const char* kInchSymbol = "in";
    static constexpr const char* kFootSymbol = "ft";
    static constexpr const char* kFootMarks[] = {"ft", "'"};
    static constexpr const char* kInchMarks[] = {"in", "''", "\""};

    explicit Reader(const std::string& text) : text_(text) {}

    static Form formOf(const TarnUnit& unit, bool small, const std::string& symbol)
    {
        if (symbol == kInchSymbol)
            return Form::inches;
        if (symbol == kFootSymbol)
            return !small && unit.getFormat() != TarnUnit::eDecimal ? Form::feetAndInches : Form::feet;
        return Form::plain;
    }

    void read(Form form, const std::string& symbol)
    {
        blanks();
        switch (form) {
        case Form::plain:
            if (number(true) && !symbol.empty()) {
                const char* const symbols[] = {symbol.c_str()};
                mark(symbols);
            }
            return;
        case Form::feet:
            if (number(true))
                mark(kFootMarks);
            return;
        case Form::inches: inches(true); return;
        case Form::feetAndInches: feetAndInches(); return;
        }
    }

    void feetAndInches()
    {
        if (!number(true) || mark(kInchMarks)) // 3'': inches alone
            return;
        const bool footMark = mark(kFootMarks);
        const std::size_t afterFeet = at_;
        blanks();
        const bool dash = word("-");
        blanks();
        // Feet without a mark need a blank or a dash before the inches.
        const bool separated = footMark || dash || at_ > afterFeet;
        if (!separated || !inches(false))
            at_ = afterFeet;
    }

    // A number of inches, with a fraction ("3 1/2", "1/2") and a mark; false,
    // with nothing taken, when no number starts here.
    bool inches(bool signAllowed)
    {
        if (!number(signAllowed))
            return false;
        const std::size_t afterWhole = at_;
        if (word("/")) {
            if (!number(false))
                at_ = afterWhole;
        } else {
            blanks();
            if (!fraction())
                at_ = afterWhole;
        }
        mark(kInchMarks);
        return true;
    }

    bool fraction()
    {
        const std::size_t start = at_;
        if (number(false) && word("/") && number(false))
            return true;
        at_ = start;
        return false;
    }

    // One of the marks, after blanks; nothing taken when none follows.
    template <std::size_t N> bool mark(const char* const (&marks)[N])
    {
        const std::size_t start = at_;
        blanks();
        for (const char* m : marks)
            if (word(m))
                return true;
        at_ = start;
        return false;
    }

    bool blanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
        return true;
    }

    bool word(const std::string& w)
    {
        if (text_.compare(at_, w.size(), w) != 0)
            return false;
        at_ += w.size();
        return true;
    }

    bool digits()
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > start;
    }

    // [sign] digits [. digits] [e [sign] digits], or [sign] .digits;
    // nothing taken when no number starts here.
    bool number(bool signAllowed)
    {
        const std::size_t start = at_;
        if (signAllowed && !word("+"))
            word("-");
        const bool whole = digits();
        const bool fractional = word(".") && digits();
        if (!whole && !fractional) {
            at_ = start;
            return false;
        }
        const std::size_t mantissaEnd = at_;
        if (word("e") || word("E")) {
            if (!word("+"))
                word("-");
            if (!digits())
                at_ = mantissaEnd;
        }
        return true;
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

} // namespace

std::size_t lengthTextEnd(const std::string& text, const TarnUnit& unit, bool small)
{
    return Reader::end(text, unit, small);
}

} // namespace tarntool
