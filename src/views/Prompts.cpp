#include "Prompts.h"

#include <stdexcept>

namespace views {

namespace {
Prompts* g_installed = nullptr;
Prompts* g_default = nullptr;
}  // namespace

Prompts& Prompts::instance() {
    if (g_installed) return *g_installed;
    if (g_default) return *g_default;
    throw std::logic_error("no dialog prompts installed");
}

void Prompts::setInstance(Prompts* p) {
    g_installed = p;
}
void Prompts::setDefault(Prompts* p) {
    g_default = p;
}

}  // namespace views
