#include "app/transactions/FoldedTexts.h"

#include "store/predicate/Predicate.h"
#include "store/predicate/StringMatching.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace app::transactions {

namespace {

constexpr unsigned kFold = store::CaseInsensitive | store::DiacriticInsensitive;
// Search words never hold a line break, so no match can run across two values.
constexpr char kSeparator = '\n';
// Below this many candidates a scan is quicker than starting threads for it.
constexpr size_t kRowsPerThread = 65536;
constexpr unsigned kMostThreads = 4;
constexpr size_t kPrefetchAhead = 8;

// Folded UTF-8 of the words; UTF-8 is self-synchronising, so a byte match of a whole folded word is
// a match of its characters.
std::optional<std::vector<QByteArray>> foldedWords(const QStringList& words)
{
    std::vector<QByteArray> needles;
    for (const QString& word : words) {
        if (word.contains(QLatin1Char(kSeparator)))
            return std::nullopt;
        const QString folded = store::foldForComparison(word, kFold);
        if (folded.isEmpty())
            return std::nullopt;
        needles.push_back(folded.toUtf8());
    }
    return needles;
}

bool containsAll(QByteArrayView text, const std::vector<QByteArray>& needles)
{
    for (const QByteArray& n : needles)
        if (!containsBytes(text, n))
            return false;
    return true;
}

} // namespace

bool containsBytes(QByteArrayView text, QByteArrayView needle)
{
    const char* s = text.data();
    const size_t n = size_t(text.size());
    const size_t k = size_t(needle.size());
    if (k == 0)
        return true;
    if (k > n)
        return false;
    if (k == 1)
        return std::memchr(s, needle[0], n) != nullptr;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen starts at a time: those where the first and the last byte of the needle both fit are
    // compared in full.
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[qsizetype(k - 1)]);
    for (; i + k + 15 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(s + i + bit + 1, needle.data() + 1, k - 2) == 0)
                return true;
            mask &= mask - 1;
        }
    }
#endif
    return std::string_view(s + i, n - i).find(std::string_view(needle.data(), k)) != std::string_view::npos;
}

void FoldedTexts::reserve(qsizetype rows, qsizetype bytes)
{
    m_ids.reserve(size_t(rows));
    m_offsets.reserve(size_t(rows) + 1);
    m_block.reserve(bytes);
}

bool FoldedTexts::beginRow(qint64 id)
{
    if (finished() || (!m_ids.empty() && (id <= m_ids.back() || !offsetFits())))
        return false;
    m_ids.push_back(id);
    m_offsets.push_back(quint32(m_block.size()));
    return true;
}

void FoldedTexts::appendValue(const char* utf8, qsizetype size)
{
    // ASCII folds to its lower case and nothing else: written straight in, taken back if it was not.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    const qsizetype at = m_block.size();
    m_block.resize(at + size);
    auto* out = reinterpret_cast<unsigned char*>(m_block.data() + at);
    unsigned char seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        seen |= b;
        out[i] = static_cast<unsigned char>(unsigned(b - 'A') < 26u ? b + 32 : b);
    }
    if (seen & 0x80) {
        m_block.truncate(at);
        thread_local QString folded;
        if (!store::foldUtf8ByUnits(utf8, size, kFold, folded))
            folded = store::foldForComparison(QString::fromUtf8(utf8, size), kFold);
        m_block += folded.toUtf8();
    }
    m_block += kSeparator;
}

bool FoldedTexts::offsetFits() const
{
    return quint64(m_block.size()) <= std::numeric_limits<quint32>::max();
}

bool FoldedTexts::finish()
{
    if (finished() || !offsetFits())
        return false;
    m_offsets.push_back(quint32(m_block.size()));
    m_block.squeeze();
    m_blocks.push_back(std::move(m_block));
    m_block = {};
    m_firstRows.push_back(0);
    m_ids.shrink_to_fit();
    m_offsets.shrink_to_fit();
    return true;
}

bool FoldedTexts::append(FoldedTexts&& next)
{
    if (!finished() || !next.finished() || (!m_ids.empty() && !next.m_ids.empty() && next.m_ids.front() <= m_ids.back()))
        return false;
    if (next.m_ids.empty())
        return true;
    if (m_ids.empty()) {
        *this = std::move(next);
        return true;
    }
    const Row first = Row(m_ids.size());
    for (size_t b = 0; b < next.m_blocks.size(); ++b) {
        m_blocks.push_back(std::move(next.m_blocks[b]));
        m_firstRows.push_back(first + next.m_firstRows[b]);
    }
    m_offsets.insert(m_offsets.end(), next.m_offsets.begin(), next.m_offsets.end());
    m_ids.insert(m_ids.end(), next.m_ids.begin(), next.m_ids.end());
    next = {};
    return true;
}

QByteArrayView FoldedTexts::text(Row row) const
{
    // Each buffer before the row's adds the offset of its end.
    size_t b = m_firstRows.size() - 1;
    while (row < m_firstRows[b])
        --b;
    const quint32* at = m_offsets.data() + row + b;
    return QByteArrayView(m_blocks[b].constData() + at[0], qsizetype(at[1] - at[0]));
}

std::optional<FoldedTexts::Row> FoldedTexts::rowOf(qint64 id) const
{
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end() || *it != id)
        return std::nullopt;
    return Row(it - m_ids.begin());
}

std::optional<std::vector<FoldedTexts::Row>> FoldedTexts::rowsContaining(const std::vector<Row>& candidates,
                                                                         const QStringList& words) const
{
    const auto needles = foldedWords(words);
    if (!needles)
        return std::nullopt;
    auto scan = [&](size_t from, size_t to, std::vector<Row>& out) {
        for (size_t i = from; i < to; ++i) {
            // Candidates a narrowed search keeps lie apart in the buffer: their texts are asked for
            // ahead, so that waiting for memory overlaps the search.
            if (i + kPrefetchAhead < to) {
                const char* ahead = text(candidates[i + kPrefetchAhead]).data();
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 128);
            }
            if (containsAll(text(candidates[i]), *needles))
                out.push_back(candidates[i]);
        }
    };
    // A first letter matches most of a million rows: the scan is shared out in slices, joined in order.
    const size_t threads = std::clamp<size_t>(candidates.size() / kRowsPerThread, 1,
                                              std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostThreads));
    std::vector<std::vector<Row>> found(threads);
    std::vector<std::thread> workers;
    const size_t slice = (candidates.size() + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t) {
        const size_t from = t * slice, to = std::min(candidates.size(), (t + 1) * slice);
        try {
            workers.emplace_back(scan, from, to, std::ref(found[t]));
        } catch (const std::system_error&) {
            // No thread to be had: this one scans the slice.
            scan(from, to, found[t]);
        }
    }
    scan(0, std::min(candidates.size(), slice), found[0]);
    for (std::thread& w : workers)
        w.join();
    if (threads == 1)
        return std::move(found[0]);
    size_t total = 0;
    for (const auto& f : found)
        total += f.size();
    std::vector<Row> out;
    out.reserve(total);
    for (const auto& f : found)
        out.insert(out.end(), f.begin(), f.end());
    return out;
}

} // namespace app::transactions
