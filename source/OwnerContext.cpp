/*
 * Ties the owner of a GL name to the context current when it was made, and passes releases, along
 * with the upkeep of names still waiting for deletion, to the detail functions.
 */
#include <tovra/OwnerContext.hpp>

#include "detail/ContextNames.hpp"

namespace tovra {

OwnerContext::OwnerContext()
    : context(detail::currentContext()) {
    if (context != nullptr && detail::anyWaiting())
        detail::deleteWaiting(context);
}

bool OwnerContext::current() const {
    // With no context at construction, this holds while none is current.
    return detail::currentContext() == context;
}

void OwnerContext::release(GLenum identifier, GLuint name) const noexcept {
    detail::releaseName(context, identifier, name);
}

void OwnerContext::SetStrandedHandler(StrandedHandler handler) {
    detail::setStrandedHandler(handler);
}

std::size_t OwnerContext::DeletePending() {
    const void* now = detail::currentContext();
    return now == nullptr ? 0 : detail::deleteWaiting(now);
}

std::size_t OwnerContext::Pending() {
    return detail::waitingCount();
}

void OwnerContext::Forget(const void* context) {
    detail::forget(context);
}

} // namespace tovra
