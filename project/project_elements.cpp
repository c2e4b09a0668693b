#include "project/project_elements.h"

#include "project/project.h"
#include "project/stream_elements.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

namespace kestrava {

void WriteProjectElements(CXmlFile& file, const CProject& project) {
    file.WriteStreams(project.channels);
    project.WriteRecents(file);
}

void ReadProjectElements(const CXmlNode& top, CProject& project) {
    ReadStreamsElement(&top, project.channels);
    project.recentPages.clear();
    project.recentCameras.clear();
    // Lists read from the file keep all their entries.
    if (const CXmlNode* recents = top.FindFirst("recents")) {
        for (const CXmlNode* child = recents->FirstChild(); child; child = child->NextSibling()) {
            if (child->Name() == "browsers") ReadStringsElement(child->FirstChild(), project.recentPages);
            else if (child->Name() == "ipcams") ReadStringsElement(child->FirstChild(), project.recentCameras);
        }
    }
}

}  // namespace kestrava
