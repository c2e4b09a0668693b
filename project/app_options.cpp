/*
 * Loads the settings from an XML file when the object is constructed and writes them back when it
 * is destroyed. Save puts the flag word first and the named values after it, and Load reads them
 * in that order, each reader passing on the node where the next one starts. Failures are logged
 * and come back as false, so the program goes on with whatever the members hold.
 */
#include "project/app_options.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "base/kv_except.h"
#include "base/logfile.h"
#include "project/data_folder.h"
#include "project/number_text.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

using kestrava::CXmlFile;
using kestrava::CXmlNode;

namespace {

// Save writes this and Load compares it as exact text, so "1" would not match. After a change here
// existing files are refused, and the save at exit then replaces them with the current members.
constexpr const char* kVersion = "1.0";

std::filesystem::path OptionsPath() { return kestrava::UserDataFile("options.xml"); }

}  // namespace

CAppOptions::CAppOptions() { Load(); }

CAppOptions::~CAppOptions() {
    if (saveAtExit) Save();
}

bool CAppOptions::Load() {
    const std::filesystem::path path = OptionsPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    g_logfile.PrintW("Loading options from \"%s\"", path.c_str());
    try {
        CXmlNode root;
        {
            // The inner block ends the file object's life before any setting is touched; an
            // exception while reading leaves flags and values as they were.
            CXmlFile file(CXmlFile::kRead);
            file.Open(path);
            CXmlNode::ReadTree(file, root);
        }
        const CXmlNode* top = root.FirstChild();
        if (!top || top->Name() != "options") return false;
        const std::string* version = top->FindAttribute("ver");
        if (!version || *version != kVersion) return false;
        ReadNamedValuesElement(ReadFlagsElement(top->FirstChild(), *this), values);
        return true;
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Failed to load options: %s.", e.Message());
    } catch (...) {
        g_logfile.PrintW("Failed to load options: [Unknown error]");
    }
    return false;
}

bool CAppOptions::Save() {
    const std::filesystem::path path = OptionsPath();
    g_logfile.PrintW("Saving options to \"%s\"", path.c_str());
    try {
        CXmlFile file(CXmlFile::kWrite);
        file.Open(path);
        file.OpenTag("options").WriteAttribute("ver", kVersion);
        file.WriteFlags(*this).WriteNamedValues(values);
        file.CloseTag();
        // An incomplete document leaves the previous file in place; say so as a failed save.
        if (!file.Close()) throw CKVExcept("Failed to write \"%s\"", path.c_str());
        return true;
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Failed to save options: %s.", e.Message());
    } catch (...) {
        g_logfile.PrintW("Failed to save options: [Unknown error]");
    }
    return false;
}

bool CAppOptions::GetValue(std::string_view key, std::string& value) const {
    value.clear();
    auto it = values.find(key);
    if (it == values.end()) return false;
    value = it->second;
    return true;
}

std::string& CAppOptions::ValueRef(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) it = values.emplace(std::string(key), std::string()).first;
    return it->second;
}

kestrava::CXmlFile& kestrava::CXmlFile::WriteFlags(const CAppOptions& options) {
    return OpenTag("flags").WriteAttribute("val", kestrava::FormatUInt32(options.flags)).CloseTag();
}

// Returns the sibling after a "flags" node, or the given node itself when it is something else, so
// a file without flags still gets its named values read.
const CXmlNode* ReadFlagsElement(const CXmlNode* node, CAppOptions& options) {
    if (!node) return nullptr;
    if (node->Name() != "flags") return node;
    if (const std::string* value = node->FindAttribute("val")) {
        // A negative number keeps its 32-bit pattern.
        options.flags = static_cast<uint32_t>(kestrava::ParseInt32(*value));
    }
    return node->NextSibling();
}
