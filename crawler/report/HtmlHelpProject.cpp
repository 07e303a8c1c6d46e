/*
 * Builds the texts of a help project in memory and leaves writing them to the caller. For the
 * contents, topics are first placed in a tree of folders by their URL path, and the tree is then
 * written depth first as nested lists. The index needs no tree: it is one flat sorted list that
 * shares the entry writer and the escaping with the contents. The project text is plain lines and
 * cleans its title separately.
 */
#include "HtmlHelpProject.h"

#include <QHash>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char* const sitemapHead = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
                                "<meta name=\"GENERATOR\" content=\"KSW\">\r\n<!-- Sitemap 1.0 -->\r\n"
                                "</HEAD><BODY>\r\n";

// One node of the contents tree. page and topics are positions in the topics vector, so a tree can
// only be read together with the vector it was built from. children owns the nodes and keeps them
// in the order first met, which is the order written; byName only points into it.
struct Folder
{
    QString name;
    int page = -1; // the folder's own index page
    std::vector<int> topics;
    std::vector<std::unique_ptr<Folder>> children;
    QHash<QString, Folder*> byName;

    Folder& child(const QString& step)
    {
        // A step not met before gives a null pointer here and falls through to creation. Each node
        // is allocated on its own, so pointers to it stay good when children grows.
        if (Folder* found = byName.value(step))
            return *found;
        children.push_back(std::make_unique<Folder>());
        children.back()->name = step;
        byName.insert(step, children.back().get());
        return *children.back();
    }
};

void appendEntry(QByteArray& out, const QByteArray& indent, const QString& name, const QString& local)
{
    out += indent + "<LI><OBJECT type=\"text/sitemap\">\r\n";
    out += indent + "  <param name=\"Name\" value=\"" + sitemapEscaped(name) + "\">\r\n";
    // A folder without an index page has no local path; its entry is then a heading that opens
    // nothing.
    if (!local.isEmpty())
        out += indent + "  <param name=\"Local\" value=\"" + sitemapEscaped(local) + "\">\r\n";
    out += indent + "  </OBJECT>\r\n";
}

// Writes the folder's own topics first, then each child as an entry followed by its nested list.
// The caller has already written the entry for folder itself, so the root gets none.
void appendFolder(QByteArray& out, const Folder& folder, const std::vector<HelpTopic>& topics, int depth)
{
    const QByteArray indent(2 * depth, ' ');
    out += indent + "<UL>\r\n";
    for (const int topic : folder.topics)
        appendEntry(out, indent, topics[size_t(topic)].title, topics[size_t(topic)].local);
    for (const auto& child : folder.children) {
        const bool hasPage = child->page >= 0;
        appendEntry(out, indent, hasPage ? topics[size_t(child->page)].title : child->name,
                    hasPage ? topics[size_t(child->page)].local : QString());
        // A folder holding nothing but its index page stays a plain entry, without an empty list
        // under it.
        if (!child->topics.empty() || !child->children.empty())
            appendFolder(out, *child, topics, depth + 1);
    }
    out += indent + "</UL>\r\n";
}

} // namespace

QByteArray sitemapEscaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // Characters beyond 16 bits arrive as two units and must be joined to give one reference:
        // D83D DE00 becomes U+1F600, written as &#128512;.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // A surrogate still seen here has no partner and stands for no character, so it is dropped
        // like the control characters.
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || QChar::isSurrogate(c))
            continue;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c < 0x80)
                out += char(c);
            else
                out += "&#" + QByteArray::number(quint32(c)) + ';';
        }
    }
    return out;
}

QByteArray helpContentsText(const std::vector<HelpTopic>& topics, bool folders)
{
    Folder root;
    for (size_t i = 0; i < topics.size(); ++i) {
        const QString& path = topics[i].path;
        QStringList steps = path.split(u'/', Qt::SkipEmptyParts);
        // "/docs/a/" is an index page and keeps the steps docs and a; "/docs/page.html" loses its
        // file name and is placed in docs.
        const bool isIndex = path.isEmpty() || path.endsWith(u'/');
        if (!isIndex && !steps.isEmpty())
            steps.removeLast();
        Folder* folder = &root;
        for (const QString& step : steps.mid(0, MaxContentsDepth))
            folder = &folder->child(step);
        // Only the first index page met becomes the folder's topic. Further ones for the same
        // path, the root's, and those deeper than the limit are listed as ordinary topics: with
        // nine steps, folder is only the eighth level, and the page is not its index.
        if (isIndex && folder != &root && folder->page < 0 && steps.size() <= MaxContentsDepth)
            folder->page = int(i);
        else
            folder->topics.push_back(int(i));
    }
    QByteArray out = sitemapHead;
    out += "<OBJECT type=\"text/site properties\">\r\n";
    if (folders)
        out += "  <param name=\"ImageType\" value=\"Folder\">\r\n";
    out += "</OBJECT>\r\n";
    appendFolder(out, root, topics, 0);
    out += "</BODY></HTML>\r\n";
    return out;
}

QByteArray helpIndexText(std::vector<HelpTopic> topics)
{
    // The stable sort keeps topics with equal titles in the order given. It works on this
    // function's own copy, so the caller's order is untouched.
    std::stable_sort(topics.begin(), topics.end(), [](const HelpTopic& a, const HelpTopic& b) {
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
    QByteArray out = sitemapHead;
    out += "<UL>\r\n";
    for (const HelpTopic& topic : topics)
        appendEntry(out, {}, topic.title, topic.local);
    out += "</UL>\r\n</BODY></HTML>\r\n";
    return out;
}

QByteArray helpProjectText(const HelpProjectFacts& facts)
{
    // An INI-like file without quoting: a value ends at its line, so control characters are dropped.
    QString title;
    for (const QChar c : facts.title) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            title += c;
    }
    QByteArray out = "[OPTIONS]\r\n"
                     "Compatibility=1.1 or later\r\n";
    // These names must match the files the caller writes beside the project, which HtmlHelpReport
    // names from the same stem.
    out += "Compiled file=" + facts.stem.toUtf8() + ".chm\r\n";
    out += "Contents file=" + facts.stem.toUtf8() + ".hhc\r\n";
    out += "Index file=" + facts.stem.toUtf8() + ".hhk\r\n";
    out += "Default topic=" + facts.defaultTopic.toUtf8() + "\r\n";
    out += "Display compile progress=No\r\n"
           "Full-text search=Yes\r\n"
           "Language=0x409 English (United States)\r\n";
    out += "Title=" + title.toUtf8() + "\r\n\r\n[FILES]\r\n";
    for (const QString& file : facts.files)
        out += file.toUtf8() + "\r\n";
    return out;
}
