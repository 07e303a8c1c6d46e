// The user's help as shipped: the HTML Help project lists every file of docs/help, the contents and
// the index name pages and anchors that exist, no page links to a missing page or anchor, and the build
// put the plain pages and a Kestrow.chm holding every listed file into the application folder.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString SourceFolder = QStringLiteral(HELP_SOURCE_DIR);
const QString ApplicationFolder = QStringLiteral(HELP_APPLICATION_DIR);
const QString CopyFolder = ApplicationFolder + u"/help"_s;
const QString CompiledFile = QStringLiteral(HELP_CHM_FILE); // empty when the build has no chmcmd

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The help project's [OPTIONS] (name to value) and [FILES] (paths relative to the project).
struct HelpProject
{
    QHash<QString, QString> options;
    QStringList files;
};

HelpProject readHelpProject()
{
    HelpProject project;
    QString section;
    for (const QByteArray& raw : readAll(SourceFolder + u"/Kestrow.hhp"_s).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line;
            continue;
        }
        if (section == u"[OPTIONS]") {
            const qsizetype equals = line.indexOf(u'=');
            project.options.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        } else if (section == u"[FILES]") {
            project.files.append(line);
        }
    }
    return project;
}

QStringList captures(const QString& text, const QString& pattern)
{
    QStringList found;
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    for (auto it = expression.globalMatch(text); it.hasNext();)
        found.append(it.next().captured(1));
    return found;
}

QSet<QString> anchorsOf(const QString& page)
{
    const QString text = QString::fromUtf8(readAll(SourceFolder + u'/' + page));
    const QStringList ids =
        captures(text, uR"re(\sid="([^"]+)")re"_s) + captures(text, uR"re(<a\s[^>]*name="([^"]+)")re"_s);
    return {ids.cbegin(), ids.cend()};
}

// Why a reference from the page `from` (a path in the help folder) does not lead to a listed file and
// an anchor in it; empty when it does. Addresses with a scheme lead outside the help and are not followed.
QString brokenReference(const QString& from, const QString& reference, const QStringList& listed)
{
    if (QRegularExpression(u"^[a-z][a-z0-9+.-]*:"_s, QRegularExpression::CaseInsensitiveOption)
            .match(reference)
            .hasMatch())
        return {};
    const qsizetype hash = reference.indexOf(u'#');
    const QString path = hash < 0 ? reference : reference.left(hash);
    const QString anchor = hash < 0 ? QString() : reference.mid(hash + 1);
    const QString target = path.isEmpty() ? from : QDir::cleanPath(QFileInfo(from).path() + u'/' + path);
    if (!listed.contains(target))
        return from + u" names " + reference + u": " + target + u" is not a file of the help project";
    if (!anchor.isEmpty() && !anchorsOf(target).contains(anchor))
        return from + u" names " + reference + u": " + target + u" has no anchor " + anchor;
    return {};
}

// One entry of a compiled help file's directory.
struct ChmEntry
{
    quint64 section = 0;
    quint64 offset = 0;
    quint64 length = 0;
};

struct ChmDirectory
{
    QHash<QString, ChmEntry> entries; // by path, such as "/index.html"
    quint64 contentOffset = 0;        // where content section 0 starts in the file
};

// The directory of a CHM (ITSF) file: its header, the ITSP directory header, and every entry of its
// PMGL listing chunks. Gives nothing when the structure does not hold together or the file is cut short.
std::optional<ChmDirectory> readChmDirectory(const QByteArray& file)
{
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const auto size = quint64(file.size());
    const auto u32 = [&](quint64 at) { return at + 4 <= size ? qFromLittleEndian<quint32>(data + at) : 0u; };
    const auto u64 = [&](quint64 at) { return at + 8 <= size ? qFromLittleEndian<quint64>(data + at) : 0ull; };
    if (size < 0x60 || !file.startsWith("ITSF"))
        return std::nullopt;
    ChmDirectory directory;
    const quint64 directoryOffset = u64(0x48);
    directory.contentOffset = u32(4) >= 3 ? u64(0x58) : directoryOffset + u64(0x50);
    if (directoryOffset + 0x54 > size || file.mid(qsizetype(directoryOffset), 4) != "ITSP")
        return std::nullopt;
    const quint64 headerLength = u32(directoryOffset + 8);
    const quint64 chunkSize = u32(directoryOffset + 0x10);
    const quint64 chunkCount = u32(directoryOffset + 0x2c);
    if (chunkSize < 0x14 || directoryOffset + headerLength + chunkCount * chunkSize > size)
        return std::nullopt;

    for (quint64 chunk = 0; chunk < chunkCount; ++chunk) {
        const quint64 start = directoryOffset + headerLength + chunk * chunkSize;
        if (file.mid(qsizetype(start), 4) != "PMGL")
            continue;
        const quint64 end = start + chunkSize - qMin<quint64>(u32(start + 4), chunkSize);
        quint64 at = start + 0x14;
        bool ok = true;
        const auto encint = [&] {
            quint64 value = 0;
            while (at < end) {
                const uchar byte = data[at++];
                value = value << 7 | (byte & 0x7f);
                if (!(byte & 0x80))
                    return value;
            }
            ok = false;
            return value;
        };
        while (ok && at < end) {
            const quint64 nameLength = encint();
            if (!ok || at + nameLength > end)
                return std::nullopt;
            const QString name = QString::fromUtf8(file.mid(qsizetype(at), qsizetype(nameLength)));
            at += nameLength;
            ChmEntry entry;
            entry.section = encint();
            entry.offset = encint();
            entry.length = encint();
            // Section 0 is stored as it is, the compressed section 1 among its entries: all must lie
            // within the file.
            if (!ok || (entry.section == 0 && directory.contentOffset + entry.offset + entry.length > size))
                return std::nullopt;
            directory.entries.insert(name, entry);
        }
    }
    return directory;
}

// The default topic recorded in a compiled help file's #SYSTEM (record code 2), which the help viewer
// opens first.
QString chmDefaultTopic(const QByteArray& file, const ChmDirectory& directory)
{
    const ChmEntry system = directory.entries.value(u"/#SYSTEM"_s);
    if (system.section != 0)
        return {};
    const QByteArray records = file.mid(qsizetype(directory.contentOffset + system.offset), qsizetype(system.length));
    const auto* data = reinterpret_cast<const uchar*>(records.constData());
    for (qsizetype at = 4; at + 4 <= records.size();) {
        const quint16 code = qFromLittleEndian<quint16>(data + at);
        const quint16 length = qFromLittleEndian<quint16>(data + at + 2);
        at += 4;
        if (code == 2)
            return QString::fromUtf8(records.mid(at, length)).section(QChar(0), 0, 0);
        at += length;
    }
    return {};
}

} // namespace

class TestHelpFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void projectListsEveryFileOfTheHelp();
    void contentsAndIndexNameExistingTopics_data();
    void contentsAndIndexNameExistingTopics();
    void contentsNameEveryPage();
    void pagesLinkToExistingPagesAndAnchors();
    void plainPagesAreInTheApplicationFolder();
    void compiledHelpHoldsEveryFile();

private:
    HelpProject m_project;
    QStringList m_pages;
};

void TestHelpFiles::initTestCase()
{
    m_project = readHelpProject();
    QVERIFY2(!m_project.files.isEmpty(), "Kestrow.hhp lists no files");
    for (const QString& file : std::as_const(m_project.files)) {
        if (file.endsWith(u".html"))
            m_pages.append(file);
    }
    QVERIFY(m_pages.contains(m_project.options.value(u"Default topic"_s)));
}

void TestHelpFiles::projectListsEveryFileOfTheHelp()
{
    const QSet<QString> projectFiles{u"Kestrow.hhp"_s, m_project.options.value(u"Contents file"_s),
                                     m_project.options.value(u"Index file"_s)};
    QStringList onDisk;
    for (QDirIterator it(SourceFolder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = QDir(SourceFolder).relativeFilePath(it.next());
        if (!projectFiles.contains(path))
            onDisk.append(path);
    }
    onDisk.sort();
    QStringList listed = m_project.files;
    listed.sort();
    QCOMPARE(listed, onDisk);
}

void TestHelpFiles::contentsAndIndexNameExistingTopics_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("contents") << m_project.options.value(u"Contents file"_s);
    QTest::newRow("index") << m_project.options.value(u"Index file"_s);
}

void TestHelpFiles::contentsAndIndexNameExistingTopics()
{
    QFETCH(QString, file);
    const QString text = QString::fromUtf8(readAll(SourceFolder + u'/' + file));
    const QStringList topics = captures(text, uR"re(<param\s+name="Local"\s+value="([^"]*)")re"_s);
    QVERIFY2(topics.size() >= m_pages.size(), qPrintable(file + u" names too few topics"));
    for (const QString& topic : topics) {
        const QString problem = brokenReference(file, topic, m_project.files);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void TestHelpFiles::contentsNameEveryPage()
{
    const QString contents = m_project.options.value(u"Contents file"_s);
    const QStringList topics = captures(QString::fromUtf8(readAll(SourceFolder + u'/' + contents)),
                                        uR"re(<param\s+name="Local"\s+value="([^"#]*))re"_s);
    for (const QString& page : std::as_const(m_pages))
        QVERIFY2(topics.contains(page), qPrintable(contents + u" does not name " + page));
}

void TestHelpFiles::pagesLinkToExistingPagesAndAnchors()
{
    for (const QString& page : std::as_const(m_pages)) {
        const QString text = QString::fromUtf8(readAll(SourceFolder + u'/' + page));
        const QStringList references = captures(text, uR"re(\s(?:href|src)="([^"]*)")re"_s);
        QVERIFY2(!references.isEmpty(), qPrintable(page + u" links to nothing"));
        for (const QString& reference : references) {
            const QString problem = brokenReference(page, reference, m_project.files);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
}

void TestHelpFiles::plainPagesAreInTheApplicationFolder()
{
    for (const QString& file : std::as_const(m_project.files)) {
        const QByteArray copy = readAll(CopyFolder + u'/' + file);
        QVERIFY2(!copy.isEmpty(), qPrintable(CopyFolder + u'/' + file + u" is missing"));
        QVERIFY2(copy == readAll(SourceFolder + u'/' + file), qPrintable(file + u" differs from its copy"));
    }
}

void TestHelpFiles::compiledHelpHoldsEveryFile()
{
    if (CompiledFile.isEmpty())
        QSKIP("chmcmd was not found when the build was configured, so Kestrow.chm was not built");
    // Help > Documentation opens this file, by this name, in the application folder.
    QCOMPARE(CompiledFile, ApplicationFolder + u"/Kestrow.chm"_s);
    const QByteArray chm = readAll(CompiledFile);
    const std::optional<ChmDirectory> directory = readChmDirectory(chm);
    QVERIFY2(directory, "Kestrow.chm has no readable ITSF directory");

    QStringList expected = m_project.files;
    expected << m_project.options.value(u"Contents file"_s) << m_project.options.value(u"Index file"_s);
    for (const QString& file : std::as_const(expected)) {
        const auto entry = directory->entries.constFind(u'/' + file);
        QVERIFY2(entry != directory->entries.cend(), qPrintable(u"Kestrow.chm does not hold "_s + file));
        // The length of an entry is that of the file before compression, so a stale .chm shows here.
        QCOMPARE(qint64(entry->length), QFileInfo(SourceFolder + u'/' + file).size());
    }
    QCOMPARE(chmDefaultTopic(chm, *directory), m_project.options.value(u"Default topic"_s));
}

QTEST_GUILESS_MAIN(TestHelpFiles)
#include "tst_helpfiles.moc"
