#include "resources.h"

#include <string>
#include <vector>

#include "text.h"

namespace platform {
namespace {

std::vector<const EmbeddedResource*>& Registry() {
    static std::vector<const EmbeddedResource*> registry;
    return registry;
}

}  // namespace

void RegisterResources(const EmbeddedResource* table, size_t count) {
    for (size_t i = 0; i < count; ++i) Registry().push_back(&table[i]);
}

const EmbeddedResource* FindResource(std::string_view kind, std::string_view name) {
    for (const auto* r : Registry())
        if (kind == r->kind && SameTextNoCase(name, r->name)) return r;
    return nullptr;
}

const EmbeddedResource* FindResource(std::string_view kind, int id) {
    return FindResource(kind, std::to_string(id));
}

size_t ResourceCount() { return Registry().size(); }
const EmbeddedResource& ResourceAt(size_t index) { return *Registry().at(index); }

}  // namespace platform
