#pragma once

#include <QStringView>

#include <vector>

// The visible text of a page as a set of hashed word shingles, to tell pages that are nearly the
// same. Words are runs of letters, digits and combining marks, case folded; a shingle is
// ShingleWords consecutive words, hashed to 64 bits. Only the MaxShingles smallest hashes are kept (a
// bottom-k sketch), so a page costs at most 8 KiB whatever its size (32 KiB while it is read), and
// resemblance is estimated from the smallest hashes of the two sets together. A text of fewer than
// ShingleWords words is one shingle of the words it has: it resembles only a text of the same words.
//
// A "not found" page often shows the address it was asked by, so that two renderings of it differ
// there. Given the path the page was asked by, each place where the text shows all of that path's
// words in a row counts as one and the same word, whatever the path.
class TextShingles
{
public:
    // A word that differs between two texts changes the shingles that hold it, ShingleWords on each
    // side. On the sites of the calibration (see MissingPageResemblance), two words to a shingle bring
    // real pages closer to each other (at most 0.754 and 0.761 instead of 0.704 and 0.739), four drive
    // two renderings of a template that shows a request number and a time further apart (down to 0.804
    // and 0.569 instead of 0.832 and 0.640).
    static constexpr qsizetype ShingleWords = 3;
    // Texts of up to about a thousand words are compared exactly; beyond, the estimate of a
    // resemblance r has a standard error of sqrt(r(1 - r)/1024), under 0.016.
    static constexpr qsizetype MaxShingles = 1024;
    // The paths looked for in the text: a one-word path ("/about") would stand for that word all over
    // the page, and a longer one than the most would cost too much to follow.
    static constexpr qsizetype MinPathWords = 2;
    static constexpr qsizetype MaxPathWords = 64;

    // text: the page's visible text; path: the path (and query) the page was asked by, percent-encoding
    // decoded, or nothing.
    static TextShingles of(QStringView text, QStringView path = {});

    // The share of the two texts' shingles that both have (their Jaccard index): 1 for the same
    // words in the same order, 0 when either text has no words.
    double resemblance(const TextShingles& other) const;

    // The words of the text, those of a path it shows counted one by one.
    qsizetype words() const { return m_words; }
    qsizetype shingleCount() const { return qsizetype(m_hashes.size()); }

private:
    std::vector<quint64> m_hashes; // ascending, distinct, the smallest MaxShingles of the text's
    qsizetype m_words = 0;
    bool m_cut = false; // hashes above m_hashes.back() were left out
};

// How alike a page must be to the host's answer to a path that cannot exist to look like the same
// missing page. Calibrated on the HTML documentation of Python 3.11 (530 pages) and PostgreSQL 15
// (1,169 pages), every pair of pages of a site compared, three words to a shingle, paths given:
//   - real pages: the highest resemblance of a page to any other of its site was 0.704 (Python, two
//     stubs of the old distutils pages) and 0.739 (PostgreSQL, "Reference" and "SQL Commands", one
//     list of commands twice); 99% of pages stay under 0.534 and 0.577;
//   - a "not found" message in place of the content of one of the site's 20 shortest pages, keeping
//     that page's own navigation, sidebar and footer, against the page: at most 0.791 (Python) and
//     0.406 (PostgreSQL); in the navigation of a page of median length, against every page: at most
//     0.361 and 0.060;
//   - two renderings of such a message (three wordings, three pages' navigation) for the probe's path
//     and for another of 3 to 16 words, echoed alone or in the whole address: 1.0 in all 72 pairs;
//     for a one-word path, which is not looked for: 0.915 to 0.969 (Python) and 0.824 to 0.867
//     (PostgreSQL, whose navigation is short); with no path given: 0.787 to 0.960 and 0.549 to
//     0.830; a message that shows a request number and a time instead: 0.832 to 0.932 and 0.640 to
//     0.741.
// 0.9 is 0.11 above the highest figure for a real page (0.791), and catches every template that echoes
// a path of two words or more; those that show other changing words are let go rather than risk
// calling a real page missing.
constexpr double MissingPageResemblance = 0.9;

// Whether a page that answered 200 looks like the same "not found" page as the host's answer to a
// path that cannot exist (probe). No separate guard on their lengths is needed: shingle sets whose
// Jaccard index is at least MissingPageResemblance differ in size by at most that ratio. A page built
// by script shows the same shell at every address, and a host that answers any address with its home
// page makes the home page look missing: both are left out before asking.
bool looksLikeSameMissingPage(const TextShingles& probe, const TextShingles& page);
