#pragma once

#include <QString>
#include <QStringList>

// What the site-search index keeps of a page: its distinct words and the opening of its text. Words
// are runs of letters, digits and combining marks, in lower case; the search page splits and lowers
// what the user types by the same rule, so the two meet.
struct PageWords
{
    QString snippet;   // the page's text up to about SnippetLength characters, cut at a blank
    QStringList words; // distinct, in the order they first occur, at most MaxWords
};

constexpr qsizetype SnippetLength = 200;
constexpr qsizetype MaxWords = 20'000;
constexpr qsizetype MaxWordLength = 64;

PageWords pageWords(const QString& text);
