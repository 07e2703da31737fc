// Small read helpers over Xerces DOM elements (command documents and data files).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

namespace KezronSim {

std::u16string nameOf(const xercesc::DOMElement* element);
// The first child element of that name, or null (also for a null parent).
const xercesc::DOMElement* childElement(const xercesc::DOMElement* parent,
                                        std::u16string_view name);
// The child elements, all of them or those of one name, in document order.
std::vector<const xercesc::DOMElement*> childElements(const xercesc::DOMElement* parent,
                                                      std::u16string_view name = {});
bool hasAttribute(const xercesc::DOMElement* element, const char16_t* name);
// The attribute's value; empty when the element or the attribute is missing.
std::u16string attributeOf(const xercesc::DOMElement* element, const char16_t* name);
// The element's text content; empty for a null element.
std::u16string textOf(const xercesc::DOMElement* element);

} // namespace KezronSim
