#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The files of an HTML Help project, as hhc.exe and Free Pascal's chmcmd read them: the project (.hhp),
// the contents (.hhc) and the index (.hhk). Every text taken from a crawled site is written with its
// markup characters as character references and everything outside ASCII as numeric references, so
// that no title can break the files and no code page can garble it.

// One page of the contents and the index.
struct HelpTopic
{
    QString title; // as the table of contents shows it
    QString local; // the copy's path relative to the project
    QString path;  // the page's URL path, which places it in the contents' folders
};

struct HelpProjectFacts
{
    QString stem;         // the project's files are <stem>.hhp, .hhc, .hhk and <stem>.chm
    QString title;        // the compiled help's window title
    QString defaultTopic; // the start page's copy
    QStringList files;    // every copy, relative to the project
};

// The contents: a folder (book) for each step of the URL paths, its own index page as its topic when
// the site has one, its pages inside it in crawl order. With folders true the viewer shows folder
// icons ("Folders"), else books ("Books").
QByteArray helpContentsText(const std::vector<HelpTopic>& topics, bool folders);

// The index: every topic by its title, sorted without regard to case.
QByteArray helpIndexText(std::vector<HelpTopic> topics);

QByteArray helpProjectText(const HelpProjectFacts& facts);

// text for a value of an .hhc or .hhk file: ASCII only, markup escaped, control characters dropped.
QByteArray sitemapEscaped(const QString& text);

// Folder levels the contents show at most; deeper pages sit in the deepest folder.
constexpr int MaxContentsDepth = 8;
