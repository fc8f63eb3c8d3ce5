#include "ui/database/DSHostnameTextField.h"

#include "database/DSHostResolver.h"
#include "database/DSReachabilityDelegate.h"

namespace {

constexpr int k_firstCheckMs = 1000;
constexpr int k_recheckMs = 10000;

// The states the delegate hears.
enum HostnameState
{
    NothingToCheck = 0,
    Typing = 1,
    Checking = 2,
    InvalidHostName = 3,
    Reachable = 4,
    NotReachable = 5,
    Local = 6,
    NetworkError = 7,
};

} // namespace

DSHostnameTextField::DSHostnameTextField(QWidget *parent) : QLineEdit(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.setInterval(k_recheckMs);
        updateHostname();
    });
    QObject::connect(this, &QLineEdit::textEdited, this, [this] { textDidChange(); });
}

DSHostnameTextField::~DSHostnameTextField()
{
    m_delegate = nullptr;
    stopCheckingReachability();
}

void DSHostnameTextField::setState(int state)
{
    if (m_delegate)
        m_delegate->setHostnameState(state);
}

void DSHostnameTextField::startCheckingReachability()
{
    setState(NothingToCheck);
    m_timer.start(k_firstCheckMs);
}

void DSHostnameTextField::stopCheckingReachability()
{
    cancelCheck();
    m_timer.stop();
}

void DSHostnameTextField::cancelCheck()
{
    if (m_checking_host < 0)
        return;
    m_resolver->cancelResolution(m_checking_host);
    m_checking_host = -1;
    m_resolver = nullptr;
}

void DSHostnameTextField::textDidChange()
{
    cancelCheck();
    if (m_timer.isActive())
        m_timer.start(k_firstCheckMs);
    setState(Typing);
}

void DSHostnameTextField::updateHostname()
{
    cancelCheck();
    const QString host = text();
    if (host.isEmpty()) {
        setState(NothingToCheck);
        return;
    }
    if (!DSHostResolver::isHostName(host)) {
        setState(InvalidHostName);
        return;
    }
    m_resolver = &DSHostResolver::standardResolver();
    // A resolver may answer from inside startResolution(); the id is not
    // known yet then, so the answer is taken as it comes.
    m_checking_host = -2;
    const int id = m_resolver->startResolution(host, [this](DSHostReachability reachability) {
        m_checking_host = -1;
        m_resolver = nullptr;
        didResolve(int(reachability));
    });
    if (m_checking_host == -2) {
        m_checking_host = id;
        setState(Checking);
    }
}

void DSHostnameTextField::didResolve(int reachability)
{
    switch (DSHostReachability(reachability)) {
    case DSHostReachability::Reachable: setState(Reachable); break;
    case DSHostReachability::NotReachable: setState(NotReachable); break;
    case DSHostReachability::Local: setState(Local); break;
    case DSHostReachability::Error: setState(NetworkError); break;
    }
}
