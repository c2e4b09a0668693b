/*
 * Turns the notification provider map into XML and back. Writing takes the area from the live
 * notifier and the providers from the map. Reading goes through the children in file order, sends
 * an area straight to the notifier and puts each provider into the map once it is fully read. A
 * number that does not parse throws out of the whole read: the map then holds the providers read
 * so far, and an area already applied is not taken back.
 */
#include "project/notify_elements.h"

#include <string>

#include "base/notifier.h"
#include "project/number_text.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

namespace kestrava {
namespace {

const char* FlagText(bool on) { return on ? "1" : "0"; }

// Only a value that begins with the digit 0 is false; an empty one is true.
bool ReadFlag(const std::string& value) { return value.empty() || value[0] != '0'; }

// The area read from "position" or "size" replaces those two values of the notifier's layout.
// The stored numbers are read (and must parse) also when there is no notifier.
using AreaReader = const CXmlNode* (*)(const CXmlNode*, int32_t&, int32_t&);
// The two member pointers pick the pair of fields to change, so one function serves both x with y
// and width with height. The reader passed in must match that pair.
void ApplyArea(const CXmlNode& node, AreaReader read, int32_t vcapture::NotifierLayout::*first,
               int32_t vcapture::NotifierLayout::*second) {
    vcapture::INotifier* notifier = vcapture::getNotifier();
    vcapture::NotifierLayout layout;
    if (notifier) notifier->getLayout(layout);
    // Starting from the current values leaves the area unchanged when the element cannot be read.
    int32_t a = layout.*first;
    int32_t b = layout.*second;
    read(&node, a, b);
    // An unchanged pair needs no setLayout call. With x 10 and y 20 in the layout, a stored 10 and
    // 50 goes on, while a stored 10 and 20 stops here.
    if (!notifier || (a == layout.*first && b == layout.*second)) return;
    layout.*first = a;
    layout.*second = b;
    // The whole layout goes back, so the fields outside the pair carry the values getLayout gave.
    notifier->setLayout(layout);
}

// An attribute that is missing leaves the field as NotifyRule initializes it, and an unknown one
// is skipped. The unsigned fields accept a minus sign and wrap, so an amount of "-1" becomes
// 4294967295.
NotifyRule ReadRule(const CXmlNode& node) {
    NotifyRule rule;
    for (const auto& [name, value] : node.Attributes()) {
        if (name == "amount") rule.amount = ParseUInt32Wrapping(value);
        else if (name == "durtype") rule.durationType = ParseInt32(value);
        else if (name == "dur") rule.duration = ParseUInt32Wrapping(value);
        else if (name == "showAmount") rule.showAmount = ReadFlag(value);
        else if (name == "showText") rule.showText = ReadFlag(value);
    }
    // A repeated "image" or "text" overwrites the earlier one, so the last in the file counts.
    for (const CXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() == "image") rule.image = child->Text();
        else if (child->Name() == "text") rule.text = child->Text();
    }
    return rule;
}

// The number is the key in the map and not part of the provider, so it waits in a local until
// everything else is read.
void ReadProvider(const CXmlNode& node, NotifyProviderMap& providers) {
    int32_t number = 0;
    NotifyProvider provider;
    for (const auto& [name, value] : node.Attributes()) {
        if (name == "prov") number = ParseInt32(value);
        else if (name == "id") provider.identifier = value;
        else if (name == "user") provider.user = value;
        else if (name == "active") provider.active = ReadFlag(value);
    }
    for (const CXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() == "notify") provider.rules.push_back(ReadRule(*child));
    }
    // Stored last, so an exception from a rule leaves no half-read provider in the map. The
    // assignment replaces an earlier entry together with its rules; the two are not merged.
    providers[number] = std::move(provider);
}

}  // namespace

// The element is written for an empty map too. In each provider the attributes come before the
// first rule, because XML holds them in the start tag.
CXmlFile& CXmlFile::WriteNotifyProviders(const NotifyProviderMap& providers) {
    OpenTag("nproviders");
    // Without a notifier there is no area to store, and reading such an element leaves the area
    // alone.
    if (vcapture::INotifier* notifier = vcapture::getNotifier()) {
        // Only the area is kept; how long a notification plays comes from each rule.
        vcapture::NotifierLayout layout;
        notifier->getLayout(layout);
        WritePosition(layout.x, layout.y);
        WriteSize(layout.width, layout.height);
    }
    for (const auto& [number, provider] : providers) {
        OpenTag("nprovider");
        WriteAttribute("prov", FormatInt32(number));
        WriteAttribute("id", provider.identifier);
        WriteAttribute("user", provider.user);
        WriteAttribute("active", FlagText(provider.active));
        for (const NotifyRule& rule : provider.rules) {
            OpenTag("notify");
            WriteAttribute("amount", FormatUInt32(rule.amount));
            WriteAttribute("durtype", FormatInt32(rule.durationType));
            WriteAttribute("dur", FormatUInt32(rule.duration));
            WriteAttribute("showAmount", FlagText(rule.showAmount));
            WriteAttribute("showText", FlagText(rule.showText));
            OpenTag("image").WriteString(rule.image).CloseTag();
            OpenTag("text").WriteString(rule.text).CloseTag();
            CloseTag();
        }
        CloseTag();
    }
    return CloseTag();
}

void ReadNotifyProvidersElement(const CXmlNode* root, NotifyProviderMap& providers) {
    providers.clear();
    const CXmlNode* element = root ? root->FindFirst("nproviders") : nullptr;
    if (!element) return;
    // "position" and "size" each make their own round through the notifier, so either may be
    // absent without disturbing the other pair.
    for (const CXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() == "position")
            ApplyArea(*child, ReadPositionElement, &vcapture::NotifierLayout::x, &vcapture::NotifierLayout::y);
        else if (child->Name() == "size")
            ApplyArea(*child, ReadSizeElement, &vcapture::NotifierLayout::width, &vcapture::NotifierLayout::height);
        else if (child->Name() == "nprovider")
            ReadProvider(*child, providers);
    }
}

}  // namespace kestrava
