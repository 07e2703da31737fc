// Small read helpers over Xerces DOM elements.
#include "DomRead.h"

#include <xercesc/dom/DOMNode.hpp>

namespace KezronSim {

using xercesc::DOMElement;
using xercesc::DOMNode;

std::u16string nameOf(const DOMElement* element) {
    return element != nullptr ? std::u16string(element->getTagName()) : std::u16string();
}

const DOMElement* childElement(const DOMElement* parent, std::u16string_view name) {
    if (parent == nullptr)
        return nullptr;
    for (const DOMElement* child = parent->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling()) {
        if (name == child->getTagName())
            return child;
    }
    return nullptr;
}

std::vector<const DOMElement*> childElements(const DOMElement* parent, std::u16string_view name) {
    std::vector<const DOMElement*> found;
    if (parent == nullptr)
        return found;
    for (const DOMElement* child = parent->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling()) {
        if (name.empty() || name == child->getTagName())
            found.push_back(child);
    }
    return found;
}

bool hasAttribute(const DOMElement* element, const char16_t* name) {
    return element != nullptr && element->hasAttribute(name);
}

std::u16string attributeOf(const DOMElement* element, const char16_t* name) {
    return element != nullptr ? std::u16string(element->getAttribute(name)) : std::u16string();
}

std::u16string textOf(const DOMElement* element) {
    if (element == nullptr)
        return {};
    const XMLCh* text = element->getTextContent();
    return text != nullptr ? std::u16string(text) : std::u16string();
}

} // namespace KezronSim
