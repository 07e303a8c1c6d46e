#pragma once

#include <QByteArray>

#include <gumbo.h>

#include <memory>
#include <vector>

// A document parsed by the HTML5 parser, freed with it.
using ParsedHtml = std::unique_ptr<GumboOutput, void (*)(GumboOutput*)>;

// Parses UTF-8 HTML; the document is null when the parser gives nothing.
inline ParsedHtml parseHtmlDocument(const QByteArray& utf8)
{
    return ParsedHtml(gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size())),
                      [](GumboOutput* parsed) { gumbo_destroy_output(&kGumboDefaultOptions, parsed); });
}

// Visits the elements under root depth-first in document order, without recursion: documents can
// nest without bound. Template contents are visited when intoTemplates is set. The walk stops when
// visit returns false.
template <typename Visit> void forEachGumboElement(const GumboNode* root, bool intoTemplates, Visit visit)
{
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && !(intoTemplates && node->type == GUMBO_NODE_TEMPLATE))
            continue;
        if (!visit(node))
            return;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
}
