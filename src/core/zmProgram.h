#pragma once
// The level of the program object that is connected to the module system's
// core: it owns the core client, connects during Init, offers Connect and
// Disconnect to the Core menu, and looks up the core's type library when it
// is created.
#include "core/Velk_ZM_Client_Core.h"
#include "logset/ProgramLog.h"

#include <memory>

class TZMProgram : public TProgramLog {
public:
    // Makes the client when there is none (which connects it once), connects
    // it again, and announces the module to Work with FModuleId and
    // FModuleName. Reports whether that worked; a failure undoes nothing.
    // True when the module was announced. One server action
    // (TServerActionScope): a core or bus that does not answer makes it wait
    // one timeout at most.
    bool Connect();
    // Releases the client with its references; without one does nothing.
    void Disconnect();

    TZMCoreClient* Client() const { return FClient.get(); }
    const ComPtr<IUnknown>& CoreTypeLib() const { return FCoreTypeLib; }
    const ComPtr<IUnknown>& ServerTypeLib() const { return FServerTypeLib; }

protected:
    friend class TProgram; // TProgram::Create<TZMProgram>(start)
    explicit TZMProgram(TProgramStart AStart);

    // Inherited, then the core's type library; a failure leaves it none.
    // The program file carries no type library of its own.
    void Construct() override;
    // Inherited, then the log folder and the documents {lFile, lWindow,
    // lLogSystem}. The log folder is "Logs/" beside the program file, or in
    // the user's state folder when the program cannot write beside its file
    // (an installed program).
    void InitObjects() override;
    // Reports the start, runs Connect, then inherited.
    bool InitConnection() override;
    // Disconnect, then inherited.
    bool DoneConnection(std::int32_t ACode) override;

    // None until the first Connect and again after Disconnect. At exit the
    // client goes with the object, its references quietly.
    std::unique_ptr<TZMCoreClient> FClient;

private:
    void LogRes(std::uint16_t AId);
};
