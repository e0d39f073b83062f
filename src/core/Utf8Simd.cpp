// Vector kernels of the UTF-8 encoder and decoder (x86, SSE4.1, chosen at run
// time so that the library still runs on any x86-64 processor).
#include "core/Utf8Simd.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#  include <immintrin.h>
// Left undefined on other processors, where the #if below reads it as 0 and selects the stubs at
// the end.
#  define TARN_UTF8_SIMD 1
#endif

namespace tarnsdll::utf8simd {

#if TARN_UTF8_SIMD
namespace {

// Enables SSE4.1 for one function at a time, so the rest of the library keeps the baseline
// instruction set. A function marked with it must run only after available() has returned true,
// and the helpers need the mark too, to use the intrinsics and be inlined into the kernels.
#  define TARN_SSE41 __attribute__((target("sse4.1")))

// Encoder: four units sit in four 32-bit lanes as their one, two or three
// bytes; a shuffle picked by the four lengths packs them together.
struct PackRule {
    // Byte numbers within the four lanes, in output order; an entry with its high bit set makes
    // the shuffle write a zero.
    std::array<unsigned char, 16> shuffle;
    unsigned char length;
};

// Index: bit k set when unit k takes two bytes or more, bit 4+k when it takes three.
constexpr std::array<PackRule, 256> makePackRules()
{
    std::array<PackRule, 256> rules{};
    for (unsigned index = 0; index < 256; ++index) {
        PackRule rule{};
        for (auto& s : rule.shuffle)
            s = 0x80; // zero
        unsigned pos = 0;
        for (unsigned k = 0; k < 4; ++k) {
            // Units 0x41, 0xE9, 0x20AC, 0x42 give index 0x46 (bits 1 and 2 for two or more, bit 6
            // for three), so the lengths are 1, 2, 3, 1. The shuffle then begins 0, 4, 5, 8, 9,
            // 10, 12 and the length is 7. At most 12 entries are filled, so pos stays inside the
            // 16.
            const unsigned len = 1 + ((index >> k) & 1) + ((index >> (4 + k)) & 1);
            for (unsigned b = 0; b < len; ++b)
                rule.shuffle[pos++] = static_cast<unsigned char>(4 * k + b);
        }
        rule.length = static_cast<unsigned char>(pos);
        rules[index] = rule;
    }
    return rules;
}
// Built by the compiler, so the table is ready before any code runs and does not depend on the
// order of initialisation.
constexpr std::array<PackRule, 256> kPackRules = makePackRules();

// Decoder: eight 16-bit values, of which the ones at sequence starts are kept.
struct CompactRule {
    std::array<unsigned char, 16> shuffle;
    unsigned char count;
};

constexpr std::array<CompactRule, 256> makeCompactRules()
{
    std::array<CompactRule, 256> rules{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        CompactRule rule{};
        for (auto& s : rule.shuffle)
            s = 0x80;
        unsigned pos = 0;
        for (unsigned k = 0; k < 8; ++k) {
            if (mask & (1u << k)) {
                // A 16-bit value moves as its two bytes. Mask 0x05 keeps values 0 and 2: the
                // shuffle begins 0, 1, 4, 5 and the count is 2.
                rule.shuffle[2 * pos] = static_cast<unsigned char>(2 * k);
                rule.shuffle[2 * pos + 1] = static_cast<unsigned char>(2 * k + 1);
                ++pos;
            }
        }
        rule.count = static_cast<unsigned char>(pos);
        rules[mask] = rule;
    }
    return rules;
}
constexpr std::array<CompactRule, 256> kCompactRules = makeCompactRules();

TARN_SSE41 inline __m128i loadRule(const std::array<unsigned char, 16>& shuffle)
{
    // The load must be the unaligned one: a rule is 17 bytes long, so the shuffles in the table do
    // not fall on 16-byte boundaries.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle.data()));
}

// The one to three bytes of four units (each at most 0xFFFF) packed at out.
TARN_SSE41 inline unsigned char* packFour(__m128i t, unsigned char* out)
{
    const __m128i low6 = _mm_set1_epi32(0x3F);
    const __m128i cont = _mm_set1_epi32(0x80);
    // The lead byte goes into the lowest byte of the lane and the continuation bytes above it,
    // which is their order in memory on x86. All forms are computed for all lanes, and the blends
    // below choose between them.
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0xC0), _mm_srli_epi32(t, 6)),
                                     _mm_slli_epi32(_mm_or_si128(cont, _mm_and_si128(t, low6)), 8));
    // For 0x20AC the parts are 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, so the lane holds 0x00AC82E2
    // and is stored as E2 82 AC.
    const __m128i three = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0xE0), _mm_srli_epi32(t, 12)),
                     _mm_slli_epi32(_mm_or_si128(cont, _mm_and_si128(_mm_srli_epi32(t, 6), low6)), 8)),
        _mm_slli_epi32(_mm_or_si128(cont, _mm_and_si128(t, low6)), 16));
    // The comparison is signed, which is correct only because no unit exceeds 0xFFFF.
    const __m128i atLeastTwo = _mm_cmpgt_epi32(t, _mm_set1_epi32(0x7F));
    const __m128i isThree = _mm_cmpgt_epi32(t, _mm_set1_epi32(0x7FF));
    __m128i word = _mm_blendv_epi8(t, two, atLeastTwo);
    // This blend must come second: a three-byte unit also passes the first test, and its two-byte
    // form is meaningless until replaced here.
    word = _mm_blendv_epi8(word, three, isThree);
    const unsigned index = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(atLeastTwo))) |
                           (static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(isThree))) << 4);
    const PackRule& rule = kPackRules[index];
    // Writes all 16 bytes although at most 12 count. The zeros after the text are overwritten by
    // the next store, so the caller needs spare room behind the last one.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(word, loadRule(rule.shuffle)));
    return out + rule.length;
}

TARN_SSE41 std::size_t encode(const std::uint32_t* src, std::size_t n, unsigned char*& out)
{
    std::size_t i = 0;
    unsigned char* o = out;
    for (; i + 8 <= n; i += 8) {
        const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        const __m128i any = _mm_or_si128(w0, w1);
        // Tests the whole block before anything of it is stored, so on a break out and the
        // returned count both stand at the start of the refused block.
        if (!_mm_testz_si128(any, _mm_set1_epi32(static_cast<int>(0xFFFF0000u))))
            break;
        // With every unit below 0x80 the saturating packs only narrow the values, and eight units
        // become exactly eight bytes.
        if (_mm_testz_si128(any, _mm_set1_epi32(static_cast<int>(0xFFFFFF80u)))) {
            const __m128i units = _mm_packus_epi32(w0, w1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
            o += 8;
            continue;
        }
        o = packFour(w0, o);
        o = packFour(w1, o);
    }
    out = o;
    return i;
}

TARN_SSE41 std::size_t asciiPrefix(const std::uint32_t* src, std::size_t n, unsigned char* out)
{
    std::size_t i = 0;
    const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFFFF80u));
    for (; i + 16 <= n; i += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(src + i);
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
        // One unit of 0x80 or more refuses all sixteen. As the test precedes the store, out
        // receives bytes only for units that are counted in the result.
        if (!_mm_testz_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), high))
            break;
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    return i;
}

// The values of the sequences starting at the eight byte positions whose bytes
// are widened in b0 (the position's byte), b1 and b2 (the next two).
TARN_SSE41 inline __m128i sequenceValues(__m128i b0, __m128i b1, __m128i b2, __m128i lead2, __m128i lead3)
{
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6),
                                     _mm_and_si128(b1, low6));
    // The lead byte needs no mask: shifting by 12 pushes its upper four bits out of the 16-bit
    // lane. E2 82 AC gives 0x2000 | 0x0080 | 0x002C = 0x20AC.
    const __m128i three = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(_mm_and_si128(b1, low6), 6)),
                                       _mm_and_si128(b2, low6));
    // Lanes that stand on a continuation byte come out as that bare byte; storeKept later drops
    // them.
    return _mm_blendv_epi8(_mm_blendv_epi8(b0, two, lead2), three, lead3);
}

TARN_SSE41 inline std::uint32_t* storeKept(__m128i values, unsigned mask, std::uint32_t* out)
{
    const CompactRule& rule = kCompactRules[mask];
    const __m128i kept = _mm_shuffle_epi8(values, loadRule(rule.shuffle));
    const __m128i zero = _mm_setzero_si128();
    // Eight units are stored whatever the count, but out advances only by the count, so the next
    // store overwrites the surplus.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(kept, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(kept, zero));
    return out + rule.count;
}

TARN_SSE41 std::size_t decode(const unsigned char* src, std::size_t n, std::uint32_t*& out)
{
    std::size_t i = 0;
    std::uint32_t* o = out;
    // The load at i + 2 reaches byte i + 17, hence 18 bytes must remain, not 16.
    while (i + 18 <= n) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(v0) == 0) { // all ASCII
            const __m128i zero = _mm_setzero_si128();
            const __m128i lo = _mm_unpacklo_epi8(v0, zero), hi = _mm_unpackhi_epi8(v0, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(lo, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpackhi_epi16(lo, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpacklo_epi16(hi, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm_unpackhi_epi16(hi, zero));
            o += 16;
            i += 16;
            continue;
        }
        const __m128i isCont = _mm_cmpeq_epi8(_mm_and_si128(v0, _mm_set1_epi8(static_cast<char>(0xC0))),
                                              _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i lead2 = _mm_cmpeq_epi8(_mm_and_si128(v0, _mm_set1_epi8(static_cast<char>(0xE0))),
                                             _mm_set1_epi8(static_cast<char>(0xC0)));
        const __m128i lead3 = _mm_cmpeq_epi8(_mm_and_si128(v0, _mm_set1_epi8(static_cast<char>(0xF0))),
                                             _mm_set1_epi8(static_cast<char>(0xE0)));
        const __m128i high = _mm_cmpeq_epi8(_mm_and_si128(v0, _mm_set1_epi8(static_cast<char>(0xF0))),
                                            _mm_set1_epi8(static_cast<char>(0xF0)));
        if (_mm_movemask_epi8(high) != 0)
            break; // a four-byte sequence or a byte that starts none
        // In these masks bit k stands for byte k. A lead at k demands continuations at k + 1, and
        // at k + 2 for three bytes: 41 E2 82 AC has m3 = 0x2 and must show cont = 0xC. Bit 0 is
        // never demanded, so a block that begins inside a sequence is refused; advancing by length
        // keeps each block on a boundary.
        const unsigned cont = static_cast<unsigned>(_mm_movemask_epi8(isCont));
        const unsigned m2 = static_cast<unsigned>(_mm_movemask_epi8(lead2));
        const unsigned m3 = static_cast<unsigned>(_mm_movemask_epi8(lead3));
        // Every one of the sixteen bytes must be a continuation byte exactly
        // where a sequence needs one.
        if (cont != (((m2 << 1) | (m3 << 1) | (m3 << 2)) & 0xFFFF))
            break; // a continuation byte out of place, or one missing
        // The block ends before a sequence that runs past its sixteenth byte.
        const unsigned length = (m3 & 0x4000) ? 14 : ((m2 | m3) & 0x8000) ? 15 : 16;
        // With a three-byte lead at byte 14, length is 14 and the mask 0x3FFF, so that lead opens
        // the next block. The mask also clears the upper bits set by ~cont, which keeps starts >>
        // 8 within the 256 rules.
        const unsigned starts = ~cont & ((1u << length) - 1);

        // Sequences that are kept lie wholly within the sixteen bytes checked above; the two bytes
        // beyond them reach only lanes that starts excludes.
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 2));
        const __m128i zero = _mm_setzero_si128();
        // Interleaving a mask with itself doubles each byte, so both bytes of a 16-bit lane are
        // blended alike.
        const __m128i lowValues = sequenceValues(_mm_unpacklo_epi8(v0, zero), _mm_unpacklo_epi8(v1, zero),
                                                 _mm_unpacklo_epi8(v2, zero), _mm_unpacklo_epi8(lead2, lead2),
                                                 _mm_unpacklo_epi8(lead3, lead3));
        const __m128i highValues = sequenceValues(_mm_unpackhi_epi8(v0, zero), _mm_unpackhi_epi8(v1, zero),
                                                  _mm_unpackhi_epi8(v2, zero), _mm_unpackhi_epi8(lead2, lead2),
                                                  _mm_unpackhi_epi8(lead3, lead3));
        // The low half must go first: it sets the place of the high half, whose store covers the
        // surplus units of this one.
        o = storeKept(lowValues, starts & 0xFF, o);
        o = storeKept(highValues, starts >> 8, o);
        i += length;
    }
    out = o;
    return i;
}

bool detect()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
}

} // namespace

bool available()
{
    // Initialised once, on the first call, even when several threads arrive together; later calls
    // reuse the answer.
    static const bool supported = detect();
    return supported;
}

std::size_t encodeBlocks(const std::uint32_t* src, std::size_t n, unsigned char*& out)
{
    // Without SSE4.1 the result is 0 and out stays where it was, so the caller's own loop starts
    // from the first unit.
    return available() ? encode(src, n, out) : 0;
}

std::size_t decodeBlocks(const unsigned char* src, std::size_t n, std::uint32_t*& out)
{
    return available() ? decode(src, n, out) : 0;
}

std::size_t copyAsciiPrefix(const std::uint32_t* src, std::size_t n, unsigned char* out)
{
    return available() ? asciiPrefix(src, n, out) : 0;
}

#else

// The same functions for other processors. They consume nothing, so callers need no processor
// check of their own.
bool available()
{
    return false;
}
std::size_t encodeBlocks(const std::uint32_t*, std::size_t, unsigned char*&)
{
    return 0;
}
std::size_t decodeBlocks(const unsigned char*, std::size_t, std::uint32_t*&)
{
    return 0;
}
std::size_t copyAsciiPrefix(const std::uint32_t*, std::size_t, unsigned char*)
{
    return 0;
}

#endif

} // namespace tarnsdll::utf8simd
