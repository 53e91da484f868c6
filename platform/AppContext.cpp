/*
 * Keeps one pointer to the installed context and falls back to a function-local one, built on
 * first use, when it is null.
 */
#include "platform/AppContext.h"

#include "platform/Clock.h"
#include "platform/printer/Printer.h"

namespace {

AppContext* installed = nullptr;

AppContext& ProgramContext()
{
    static AppContext context;
    return context;
}

} // namespace

AppContext::AppContext() = default;

AppContext::~AppContext()
{
    // Only the installed context clears the pointer, so destroying another leaves the current one
    // in place.
    if (installed == this) {
        installed = nullptr;
    }
}

const Clock& AppContext::CurrentClock() const
{
    return clock != nullptr ? *clock : SystemClock();
}

TPrinter* AppContext::Printer()
{
    if (printer == nullptr) {
        printer = std::make_unique<TPrinter>();
    }
    return printer.get();
}

AppContext& App()
{
    return installed != nullptr ? *installed : ProgramContext();
}

AppContext* InstallAppContext(AppContext* context)
{
    return std::exchange(installed, context);
}

const Clock& CurrentClock()
{
    return App().CurrentClock();
}
