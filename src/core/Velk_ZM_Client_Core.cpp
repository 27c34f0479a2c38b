/*
 * Gets and drops the references to the three core services and logs each step. Create and Connect
 * both go through Attach, which turns a thrown failure into a log entry, so one unavailable
 * service does not stop the others. A later Connect retries just the services still missing.
 */
#include "core/Velk_ZM_Client_Core.h"

#include "platform/AnsiText.h"

#include <exception>
#include <utility>

namespace {

// Rethrowing is how the stored exception's type is recovered; AError must not be null.
std::u16string ErrorMessage(std::exception_ptr AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& error) {
        return Utf8ToWide(error.what());
    } catch (...) {
        return u"Unknown error";
    }
}

} // namespace

std::unique_ptr<TZMCoreClient> TZMCoreClient::Create(TAddToLog AOnLog)
{
    std::unique_ptr<TZMCoreClient> client(new TZMCoreClient());
    // OnLog must be set before Connect, or the first attach messages would have no receiver.
    // Connect's answer is dropped, so callers find a missing service by its null reference.
    client->OnLog = std::move(AOnLog);
    client->Connect();
    return client;
}

template <class I>
void TZMCoreClient::Attach(ComPtr<I>& AService, ComPtr<I> (*ACreate)(), std::u16string_view AAttached,
                           std::u16string_view AFailed)
{
    if (AService) return;
    try {
        AService = ACreate();
        Log(lgGeneral, ltInformation, WideToAnsi(AAttached));
    } catch (...) {
        AService.reset();
        const std::u16string message = ErrorMessage(std::current_exception());
        // The three arguments follow the order of the placeholders in AFailed: the message, then
        // class and method.
        Log(lgGeneral, ltError, WideToAnsi(AFailed), {message, u"TZMCoreClient", u"Create"});
    }
}

bool TZMCoreClient::Connect()
{
    Attach(FConfig, &CoCore_Config::Create, u"Присоединились к Config ядра ZM",
           u"Ошибка при присоединении с Config ярда ZM \"%s\" <%s.%s>");
    Attach(FInfo, &CoCore_Info::Create, u"Присоединились к Info ядра ZM",
           u"Ошибка при присоединении с Info ярда ZM \"%s\" <%s.%s>");
    Attach(FWork, &CoCore_Work::Create, u"Присоединились к Work ядра ZM",
           u"Ошибка при присоединении с Work ярда ZM \"%s\" <%s.%s>");
    return FConfig && FInfo && FWork;
}

void TZMCoreClient::Disconnect()
{
    Log(lgGeneral, ltInformation, WideToAnsi(u"Отсоединение от ядра ZM"));
    FConfig.reset();
    FInfo.reset();
    FWork.reset();
}

void TZMCoreClient::Release()
{
    // Takes ownership of this object, so no other unique_ptr may still own it, and the pointer is
    // dead once the call returns.
    const std::unique_ptr<TZMCoreClient> self(this);
    Disconnect();
}
