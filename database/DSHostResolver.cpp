#include "database/DSHostResolver.h"

#include "database/DSHostInfoResolver.h"

#include <QUrl>

namespace {

std::unique_ptr<DSHostResolver> &standard()
{
    static std::unique_ptr<DSHostResolver> resolver;
    return resolver;
}

} // namespace

bool DSHostResolver::isHostName(const QString &text)
{
    QUrl url;
    url.setHost(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

DSHostResolver &DSHostResolver::standardResolver()
{
    if (!standard())
        standard() = std::make_unique<DSHostInfoResolver>();
    return *standard();
}

void DSHostResolver::setStandardResolver(std::unique_ptr<DSHostResolver> resolver)
{
    standard() = std::move(resolver);
}
