#include "base/ansi_collate.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/ansi.h"

namespace base {
namespace {

// Where a byte sorts at first sight: its capital, or the base letter of an
// accented letter; a ligature as two letters (`second` is 0 otherwise).
struct TWeight {
    unsigned char first = 0;
    unsigned char second = 0;
};

using TWeights = std::array<TWeight, 256>;

void Letters(TWeights& weights, unsigned from, unsigned to, char base) {
    for (unsigned byte = from; byte <= to; ++byte) weights[byte] = {static_cast<unsigned char>(base), 0};
}

void Ligature(TWeights& weights, unsigned byte, char first, char second) {
    weights[byte] = {static_cast<unsigned char>(first), static_cast<unsigned char>(second)};
}

// Capitals only: every byte is upper-cased before it is weighed.
TWeights MakeWeights() {
    TWeights weights;
    for (unsigned byte = 0; byte < 256; ++byte) weights[byte] = {static_cast<unsigned char>(byte), 0};
    Letters(weights, 0x83, 0x83, 'F');  // ƒ
    Letters(weights, 0x8A, 0x8A, 'S');  // Š
    Ligature(weights, 0x8C, 'O', 'E');  // Œ
    Letters(weights, 0x8E, 0x8E, 'Z');  // Ž
    Letters(weights, 0x9F, 0x9F, 'Y');  // Ÿ
    Letters(weights, 0xC0, 0xC5, 'A');  // À Á Â Ã Ä Å
    Ligature(weights, 0xC6, 'A', 'E');  // Æ
    Letters(weights, 0xC7, 0xC7, 'C');  // Ç
    Letters(weights, 0xC8, 0xCB, 'E');  // È É Ê Ë
    Letters(weights, 0xCC, 0xCF, 'I');  // Ì Í Î Ï
    Letters(weights, 0xD0, 0xD0, 'D');  // Ð
    Letters(weights, 0xD1, 0xD1, 'N');  // Ñ
    Letters(weights, 0xD2, 0xD6, 'O');  // Ò Ó Ô Õ Ö
    Letters(weights, 0xD8, 0xD8, 'O');  // Ø
    Letters(weights, 0xD9, 0xDC, 'U');  // Ù Ú Û Ü
    Letters(weights, 0xDD, 0xDD, 'Y');  // Ý
    Ligature(weights, 0xDE, 'T', 'H');  // Þ
    Ligature(weights, 0xDF, 'S', 'S');  // ß, which has no capital
    return weights;
}

// Reads a text weight by weight; 0 once it is used up.
class TWeightReader {
public:
    TWeightReader(const TWeights& weights, std::string_view text) : weights_(weights), text_(text) {}

    unsigned Next() {
        if (pending_) return std::exchange(pending_, 0);
        if (at_ == text_.size()) return 0;
        const TWeight& weight = weights_[static_cast<unsigned char>(AnsiUpperChar(text_[at_++]))];
        pending_ = weight.second;
        return weight.first;
    }

private:
    const TWeights& weights_;
    std::string_view text_;
    std::size_t at_ = 0;
    unsigned char pending_ = 0;
};

int Sign(unsigned x, unsigned y) { return x < y ? -1 : 1; }

const TWeights& Weights() {
    static const TWeights weights = MakeWeights();
    return weights;
}

}  // namespace

int CompareAnsiNoCase(std::string_view a, std::string_view b) {
    const TWeights& weights = Weights();
    TWeightReader left(weights, a), right(weights, b);
    for (;;) {
        unsigned x = left.Next(), y = right.Next();
        if (x != y) return Sign(x, y);
        if (x == 0) break;
    }
    // Alike but for accents: the capitals' bytes decide, which puts a plain
    // letter (ASCII) before its accented forms.
    for (std::size_t i = 0;; ++i) {
        if (i == a.size() || i == b.size()) return i == a.size() ? (i == b.size() ? 0 : -1) : 1;
        auto x = static_cast<unsigned char>(AnsiUpperChar(a[i])), y = static_cast<unsigned char>(AnsiUpperChar(b[i]));
        if (x != y) return Sign(x, y);
    }
}

// The comparison's two rounds one after the other: the weights, which no
// letter makes 0, so a 0 byte ends them and puts a text whose weights are
// the start of another's first; then the capitals' bytes.
void AppendAnsiSortKey(std::string& key, std::string_view text) {
    const TWeights& weights = Weights();
    std::size_t at = key.size();
    key.resize(at + 3 * text.size() + 1);  // room for every letter a ligature
    char* out = key.data() + at;
    char* capitals = out + 2 * text.size() + 1;  // written first, moved into place
    for (char c : text) {
        char capital = AnsiUpperChar(c);
        *capitals++ = capital;
        const TWeight& weight = weights[static_cast<unsigned char>(capital)];
        *out++ = static_cast<char>(weight.first);
        if (weight.second) *out++ = static_cast<char>(weight.second);
    }
    *out++ = '\0';
    std::memmove(out, capitals - text.size(), text.size());
    key.resize(static_cast<std::size_t>(out - key.data()) + text.size());
}

}  // namespace base
