#include "TextSimilarity.h"

#include <algorithm>
#include <utility>

namespace {

constexpr quint64 FnvOffset = 0xcbf29ce484222325ULL;
constexpr quint64 FnvPrime = 0x100000001b3ULL;
// The word that stands for the path wherever the text shows it, a value no word hashes to in practice.
constexpr quint64 PathWord = 0x70617468'776f7264ULL;
// The hashes gathered before the smallest MaxShingles are picked out of them.
constexpr qsizetype GatheredShingles = 4 * TextShingles::MaxShingles;

// SplitMix64's finaliser: spreads the hashes evenly, so that the smallest are a fair sample.
quint64 mixed(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Calls word(hash) for each word of text, the hash FNV-1a of its case-folded code points.
template <typename WordFunction> void forEachWord(QStringView text, WordFunction word)
{
    quint64 hash = FnvOffset;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (isWordCharacter(c)) {
            hash = (hash ^ QChar::toCaseFolded(c)) * FnvPrime;
            inWord = true;
        } else if (inWord) {
            word(hash);
            hash = FnvOffset;
            inWord = false;
        }
    }
    if (inWord)
        word(hash);
}

quint64 shingleHash(const quint64* words, qsizetype count)
{
    quint64 hash = 0;
    for (qsizetype i = 0; i < count; ++i)
        hash = mixed(hash ^ words[i]);
    return hash;
}

// Builds the sketch from the words as they come: the path's words in a row become PathWord, each run
// of ShingleWords words a hash, and the smallest MaxShingles hashes are kept.
class SketchBuilder
{
public:
    explicit SketchBuilder(std::vector<quint64> pathWords) : m_pathWords(std::move(pathWords)) {}

    void addWord(quint64 word)
    {
        if (m_pathWords.empty()) {
            addShownWord(word);
            return;
        }
        // The last words, as many as the path has, wait to be told apart from the path.
        m_pending.push_back(word);
        if (m_pending.size() < m_pathWords.size())
            return;
        if (m_pending == m_pathWords) {
            m_pending.clear();
            addShownWord(PathWord);
        } else {
            addShownWord(m_pending.front());
            m_pending.erase(m_pending.begin());
        }
    }

    // The hashes, ascending and distinct.
    std::vector<quint64> finish()
    {
        for (const quint64 word : m_pending)
            addShownWord(word);
        m_pending.clear();
        if (m_shown > 0 && m_shown < TextShingles::ShingleWords)
            m_hashes.push_back(shingleHash(m_window, m_shown));
        keepSmallest();
        return std::move(m_hashes);
    }
    // Whether larger hashes were left out.
    bool cut() const { return m_cut; }

private:
    void addShownWord(quint64 word)
    {
        constexpr qsizetype K = TextShingles::ShingleWords;
        if (m_shown < K) {
            m_window[m_shown] = word;
        } else {
            std::copy(m_window + 1, m_window + K, m_window);
            m_window[K - 1] = word;
        }
        ++m_shown;
        if (m_shown < K)
            return;
        const quint64 hash = shingleHash(m_window, K);
        if (hash > m_ceiling)
            return;
        m_hashes.push_back(hash);
        if (qsizetype(m_hashes.size()) >= GatheredShingles)
            keepSmallest();
    }

    void keepSmallest()
    {
        std::sort(m_hashes.begin(), m_hashes.end());
        m_hashes.erase(std::unique(m_hashes.begin(), m_hashes.end()), m_hashes.end());
        if (qsizetype(m_hashes.size()) > TextShingles::MaxShingles) {
            m_hashes.resize(TextShingles::MaxShingles);
            m_cut = true;
        }
        // Once cut, a hash above the largest kept can never be among the smallest.
        if (m_cut)
            m_ceiling = m_hashes.back();
    }

    std::vector<quint64> m_pathWords;
    std::vector<quint64> m_pending;
    quint64 m_window[TextShingles::ShingleWords] = {};
    qsizetype m_shown = 0; // words passed on, the path counting as one
    std::vector<quint64> m_hashes;
    quint64 m_ceiling = ~quint64(0);
    bool m_cut = false;
};

} // namespace

TextShingles TextShingles::of(QStringView text, QStringView path)
{
    std::vector<quint64> pathWords;
    forEachWord(path, [&](quint64 word) { pathWords.push_back(word); });
    if (qsizetype(pathWords.size()) < MinPathWords || qsizetype(pathWords.size()) > MaxPathWords)
        pathWords.clear();
    SketchBuilder builder(std::move(pathWords));
    TextShingles result;
    forEachWord(text, [&](quint64 word) {
        ++result.m_words;
        builder.addWord(word);
    });
    result.m_hashes = builder.finish();
    result.m_cut = builder.cut();
    return result;
}

double TextShingles::resemblance(const TextShingles& other) const
{
    if (m_hashes.empty() || other.m_hashes.empty())
        return 0;
    // Up to the smaller of the two sketches' largest hashes, both are known whole: the shingles of
    // the two texts there are a fair sample of all their shingles.
    quint64 ceiling = ~quint64(0);
    if (m_cut)
        ceiling = m_hashes.back();
    if (other.m_cut)
        ceiling = std::min(ceiling, other.m_hashes.back());
    qsizetype both = 0;
    qsizetype either = 0;
    auto a = m_hashes.begin();
    auto b = other.m_hashes.begin();
    while (a != m_hashes.end() || b != other.m_hashes.end()) {
        const bool inA = b == other.m_hashes.end() || (a != m_hashes.end() && *a <= *b);
        const bool inB = a == m_hashes.end() || (b != other.m_hashes.end() && *b <= *a);
        if ((inA ? *a : *b) > ceiling)
            break;
        ++either;
        if (inA && inB)
            ++both;
        if (inA)
            ++a;
        if (inB)
            ++b;
    }
    return double(both) / double(either);
}

bool looksLikeSameMissingPage(const TextShingles& probe, const TextShingles& page)
{
    return probe.resemblance(page) >= MissingPageResemblance;
}
