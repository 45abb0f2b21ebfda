#include "shell/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <future>
#include <memory>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace quorbis {

void HandOverSent([[maybe_unused]] const void *token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(token));
#endif
}

void HandOverReceived([[maybe_unused]] const void *token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(token));
#endif
}

namespace {

// Carries one call to its receiver's thread: made whole on the sending thread, then
// moved to the receiving one, where its event runs the call and it deletes itself.
class CallCarrier : public QObject {
public:
    CallCarrier(QObject *receiver, std::function<void()> call) : m_receiver(receiver), m_call(std::move(call))
    {
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        HandOverReceived(this);
        if (m_receiver)
            m_call();
        m_call = nullptr; // what it holds goes on this thread, now
        deleteLater();
        return true;
    }

private:
    QPointer<QObject> m_receiver;
    std::function<void()> m_call;
};

} // namespace

void PostCall(QObject *receiver, std::function<void()> call)
{
    auto carrier = std::make_unique<CallCarrier>(receiver, std::move(call));
    carrier->moveToThread(receiver->thread());
    HandOverSent(carrier.get());
    QCoreApplication::postEvent(carrier.release(), std::make_unique<QEvent>(QEvent::User).release());
}

void CallAndWait(QObject *receiver, std::function<void()> call)
{
    // Fulfilled also when the call is dropped: the carrier's call goes either way.
    struct Done {
        std::promise<void> promise;
        ~Done() { promise.set_value(); }
    };
    auto done = std::make_shared<Done>();
    std::future<void> ran = done->promise.get_future();
    PostCall(receiver, [call = std::move(call), done = std::move(done)] { call(); });
    ran.wait();
}

} // namespace quorbis
