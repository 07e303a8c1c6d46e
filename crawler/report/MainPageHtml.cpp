// The main page's filter script and the small pieces of HTML its sections share.
#include "report/MainPageParts.h"
#include "report/ReportText.h"
#include "web/ShownUrl.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Shows only the rows of one outcome, or whose links contain a text; "#outcome=broken&url=part" in
// the address opens the page so filtered.
const char* const mainPageScript = R"(
(function () {
  var rows = document.querySelectorAll('tr[data-o]');
  var bar = document.getElementById('filter');
  if (!bar || !rows.length) return;
  var seen = {}, names = [];
  for (var i = 0; i < rows.length; i++) {
    var name = rows[i].getAttribute('data-o');
    if (!seen[name]) { seen[name] = true; names.push(name); }
  }
  names.sort();
  var select = document.createElement('select'), input = document.createElement('input');
  var note = document.createElement('span');
  select.id = 'filter-outcome'; input.id = 'filter-url'; input.type = 'search'; input.placeholder = 'part of a URL';
  select.add(new Option('all outcomes', ''));
  names.forEach(function (n) { select.add(new Option(n, n)); });
  function label(text, control) {
    var element = document.createElement('label');
    element.appendChild(document.createTextNode(text + ' '));
    element.appendChild(control);
    return element;
  }
  bar.appendChild(label('Show links by outcome', select));
  bar.appendChild(label('whose URL contains', input));
  bar.appendChild(note);
  function apply() {
    var outcome = select.value, query = input.value.trim().toLowerCase(), shown = 0;
    for (var i = 0; i < rows.length; i++) {
      var row = rows[i], hit = !outcome || row.getAttribute('data-o') === outcome;
      if (hit && query) {
        hit = false;
        var links = row.querySelectorAll('a[href]');
        for (var j = 0; j < links.length && !hit; j++)
          hit = links[j].getAttribute('href').toLowerCase().indexOf(query) >= 0;
      }
      row.hidden = !hit;
      if (hit) shown++;
    }
    var groups = document.querySelectorAll('.grp');
    for (var k = 0; k < groups.length; k++) {
      var any = groups[k].querySelector('tr[data-o]:not([hidden])') !== null;
      groups[k].hidden = !any;
      var details = groups[k].querySelector('details');
      if (details && any && (outcome || query)) details.open = true;
    }
    note.textContent = outcome || query ? shown + ' of ' + rows.length + ' rows shown' : '';
  }
  select.onchange = apply;
  input.oninput = apply;
  var hash = location.hash.slice(1);
  if (hash.indexOf('=') < 0) return;
  hash.split('&').forEach(function (part) {
    var equals = part.indexOf('='), value = part.slice(equals + 1).replace(/\+/g, ' ');
    try { value = decodeURIComponent(value); } catch (e) {}
    if (part.slice(0, equals) === 'outcome') select.value = value;
    else if (part.slice(0, equals) === 'url') input.value = value;
  });
  apply();
})();
)";

// Escapes both arguments itself, so callers pass plain text; text escaped before would be escaped
// twice. It does not look at the scheme: a caller with a URL as some page wrote it decides first
// whether it may be a link, as urlHtml() does. The page's filter script searches the addresses of
// a row's links, so a URL written without a link is not found by it.
QString htmlLink(const QString& url, const QString& text)
{
    return u"<a href=\""_s + xmlEscaped(url) + u"\">" + xmlEscaped(text) + u"</a>";
}

// The shown form serves as both address and text, so whatever shownUrl() leaves out appears in
// neither. Latin-1 turns each byte into one character, which suits the ASCII URLs of the table.
QString urlLink(const UrlRecord& record)
{
    const QString url = QString::fromLatin1(shownUrl(record.url));
    return htmlLink(url, url);
}

// Adds the "#" itself, so the fragment comes without it: "top" is shown as "#top". An empty
// fragment gives an empty string, which a caller can append without a test. Fragments are read as
// UTF-8, unlike the URLs of the table.
QString fragmentHtml(const QByteArray& fragment)
{
    return fragment.isEmpty() ? QString()
                              : u"<span class=\"d\">#"_s + xmlEscaped(QString::fromUtf8(fragment)) + u"</span>";
}

// A label that describes the element, because the link has no text of its own, gets the same style
// class as a fragment, which sets it apart from words found on the page. Both kinds are escaped.
QString linkLabelHtml(HtmlElement element, const QByteArray& text)
{
    const LinkLabel label = linkLabel(element, text);
    return label.described ? u"<span class=\"d\">"_s + xmlEscaped(label.text) + u"</span>" : xmlEscaped(label.text);
}

// The chain starts with the URL asked for, so one that does not redirect gives a single entry.
// Each entry has its own answer in brackets, with an arrow before every entry but the first.
QString hopsHtml(const ReportInput& input, UrlId id)
{
    const std::vector<UrlId> chain = redirectChain(*input.urls, id);
    QString html;
    for (const UrlId hop : chain) {
        const UrlRecord& record = (*input.urls)[hop];
        if (!html.isEmpty())
            html += u" \u2192 "_s;
        html += urlLink(record) + u" <span class=\"code\">(" + xmlEscaped(hopAnswer(record)) + u")</span>";
    }
    const UrlRecord& last = (*input.urls)[chain.back()];
    // A last hop that occurs earlier in the chain closes a loop: for A, B, A the count of A is 2,
    // and the repeated entry already shows the loop. A last hop that still redirects without such
    // a repeat means the chain stops short of its end, which the trailing ellipsis tells the
    // reader.
    const bool loops = std::count(chain.begin(), chain.end(), chain.back()) > 1;
    if (last.redirectTo != NoUrl && !loops)
        html += u" \u2192 \u2026"_s;
    return html;
}

QString countOf(qint64 count, const QString& one, const QString& many)
{
    // Only exactly 1 takes the singular; 0 takes the plural, as in "0 pages". The result is plain
    // text, not escaped.
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}
