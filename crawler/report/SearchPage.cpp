/*
 * Builds the text of the search page and the two ends of its index script, while the search itself
 * runs in the browser. The page is a fixed head with placeholders, filled in for each project,
 * followed by a fixed script. The head loads the index with a plain script element ahead of that
 * script, so window.kswSearchIndex is set by the time the script splits the titles into words.
 * Each file name comes from one function, which keeps the page's reference and the files on disk
 * in step.
 */
#include "SearchPage.h"

#include "report/Report.h"
#include "report/ReportText.h"

using namespace Qt::StringLiterals;

namespace {

// The project's name goes in twice, in the title and the heading, and the index file's name once.
// The index element has neither async nor defer: the browser must run it to the end before it
// reaches the script that follows.
const char* const pageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Search: @NAME@</title>
<style>
body { font-family: system-ui, sans-serif; margin: 2em auto; max-width: 60em; padding: 0 1em; color: #222; }
h1 { font-size: 1.6em; } label { font-weight: 600; margin-right: .5em; }
input[type=search] { font-size: 1.1em; padding: .3em .5em; width: min(30em, 90%); }
#results { padding-left: 1.5em; } #results li { margin: .9em 0; }
#results a { font-size: 1.1em; } .snippet { color: #444; margin: .2em 0; }
.where { color: #080; font-size: .9em; word-break: break-all; }
#status { color: #555; }
</style>
</head>
<body>
<h1>Search: @NAME@</h1>
<form id="search" role="search">
<label for="query">Search the site for</label><input id="query" type="search" autocomplete="off" autofocus>
</form>
<p id="status" aria-live="polite"></p>
<ol id="results"></ol>
<p><a href="default.htm">The crawl report</a></p>
<script src="@INDEX@"></script>
)";

// Words are runs of letters, digits and marks in lower case, as the engine wrote them into the index;
// a page matches when every word of the query begins a word of its title or text.
const char* const pageScript = R"(<script>
(function () {
  "use strict";
  var index = window.kswSearchIndex || [];
  var splitter = /[^\p{L}\p{N}\p{M}]+/u;
  function wordsOf(text) {
    return text.toLowerCase().split(splitter).filter(function (word) { return word.length > 0; });
  }
  var pages = index.map(function (entry) {
    return { title: entry[0], address: entry[1], snippet: entry[2],
             titleWords: " " + wordsOf(entry[0]).join(" ") + " ", textWords: " " + entry[3] + " " };
  });
  var input = document.getElementById("query");
  var results = document.getElementById("results");
  var status = document.getElementById("status");

  function score(page, terms) {
    var total = 0;
    for (var i = 0; i < terms.length; ++i) {
      var start = " " + terms[i];
      var inTitle = page.titleWords.indexOf(start) >= 0;
      if (!inTitle && page.textWords.indexOf(start) < 0)
        return 0;
      total += inTitle ? 10 : 1;
      if (page.titleWords.indexOf(start + " ") >= 0 || page.textWords.indexOf(start + " ") >= 0)
        total += 1;
    }
    return total;
  }

  function search(query) {
    var terms = wordsOf(query);
    results.textContent = "";
    if (terms.length === 0) {
      status.textContent = pages.length + " pages can be searched.";
      return;
    }
    var found = [];
    pages.forEach(function (page, order) {
      var points = score(page, terms);
      if (points > 0)
        found.push({ page: page, points: points, order: order });
    });
    found.sort(function (a, b) { return b.points - a.points || a.order - b.order; });
    status.textContent = found.length === 1 ? "1 page matches." : found.length + " pages match.";
    found.forEach(function (match) {
      var item = document.createElement("li");
      var link = document.createElement("a");
      link.href = match.page.address;
      link.textContent = match.page.title;
      item.appendChild(link);
      var snippet = document.createElement("p");
      snippet.className = "snippet";
      snippet.textContent = match.page.snippet;
      item.appendChild(snippet);
      var where = document.createElement("p");
      where.className = "where";
      where.textContent = match.page.address;
      item.appendChild(where);
      results.appendChild(item);
    });
  }

  function queryFromAddress() {
    var match = /[#?&]q=([^&#]*)/.exec(location.hash) || /[?&]q=([^&#]*)/.exec(location.search);
    if (!match)
      return null;
    try {
      return decodeURIComponent(match[1].replace(/\+/g, " "));
    } catch (error) {
      return match[1];
    }
  }

  function searchAddress() {
    var query = queryFromAddress();
    if (query !== null)
      input.value = query;
    search(input.value);
  }

  input.addEventListener("input", function () { search(input.value); });
  document.getElementById("search").addEventListener("submit", function (event) {
    event.preventDefault();
    search(input.value);
  });
  window.addEventListener("hashchange", searchAddress);
  searchAddress();
})();
</script>
</body>
</html>
)";

} // namespace

QString searchPageFileName()
{
    return u"search.htm"_s;
}

// This name also becomes the src of the page's script element. It has no folder, so the index has
// to lie in the same folder as the page.
QString searchIndexFileName()
{
    return u"search-index.js"_s;
}

QByteArray searchPageHtml(const QString& projectName)
{
    QByteArray page(pageHead);
    // The index name goes in before the project's name, so a project name that happens to hold the
    // text @INDEX@ is shown as it is. The name is escaped because it lands in HTML.
    page.replace("@INDEX@", searchIndexFileName().toUtf8());
    page.replace("@NAME@", xmlEscaped(projectName).toUtf8());
    // The script is joined on after the replacements, so nothing in it is taken for a placeholder.
    // Its scores decide the order of results: for the query "cat", a page titled "Cat food" gets
    // 10 for the title and 1 for the whole word, 11 in all, while a page with only "cats" in its
    // text gets 1. Equal scores keep the order of the index.
    return page + pageScript;
}

QByteArray searchIndexOpening()
{
    // The opening ends inside the array and the closing starts with a line break, so an index
    // without entries is still a valid empty array.
    return "// The site-search index of the crawl report: [title, address, snippet, words] for each page.\n"
           "window.kswSearchIndex = [\n";
}

QByteArray searchIndexClosing()
{
    return "\n];\n";
}
