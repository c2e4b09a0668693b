#include "brovix/page_object.h"

namespace brovix {

const std::string& PageObjectScript() {
    // An assignment makes a plain global property, and object-literal members are plain too.
    static const std::string script = R"(window.kestrava = {
  pluginVersion: "Kestrava",
  getCurrentScene: function getCurrentScene() {},
  getStatus: function getStatus() {}
};)";
    return script;
}

}  // namespace brovix
