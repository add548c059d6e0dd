#include "platform/ansi.h"

#include "platform/ansi_collate.h"

char* AnsiUpper(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p) *p = AnsiUpperChar(*p);
    return text;
}

int lstrcmpi(const char* a, const char* b) { return platform::CompareAnsiNoCase(a ? a : "", b ? b : ""); }
