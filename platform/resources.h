// Resources built into a program: dialog templates, pictures, icons. Each
// program's build generates a table of them that registers itself at start.
// Names match without regard to case.
#pragma once
#include <cstddef>
#include <string_view>

namespace platform {

struct EmbeddedResource {
    const char* kind;  // "bitmap", "icon", "dialog", ...
    const char* name;  // "1117", "background", "maindlg", ...
    const unsigned char* data;
    size_t size;
};

void RegisterResources(const EmbeddedResource* table, size_t count);

// nullptr when there is no such resource.
const EmbeddedResource* FindResource(std::string_view kind, std::string_view name);
const EmbeddedResource* FindResource(std::string_view kind, int id);

// Visits every registered resource of one kind (all kinds when empty).
template <typename F>
void ForEachResource(std::string_view kind, F&& visit);

size_t ResourceCount();
const EmbeddedResource& ResourceAt(size_t index);

template <typename F>
void ForEachResource(std::string_view kind, F&& visit) {
    for (size_t i = 0; i < ResourceCount(); ++i) {
        const auto& r = ResourceAt(i);
        if (kind.empty() || kind == r.kind) visit(r);
    }
}

}  // namespace platform
