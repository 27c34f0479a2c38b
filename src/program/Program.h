#pragma once
// The program object: switches, paths, the lock, and the single door through
// which every message of the program reaches its log set. Its virtual
// operations form a fixed template that each level of the tree fills in.
#include "platform/ComPtr.h"
#include "platform/LogMessage.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TLogDocuments; // the log set's container (log tree)

// The smallest object that can report messages: it forwards each to OnLog.
class TLoggerObject {
public:
    TAddToLog OnLog;

    virtual ~TLoggerObject() = default;
    // OnLog's answer; false without an event or when the event throws.
    virtual bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                     const TParams& AParams = {});
};

// What the process tells the program object at creation; tests make their own.
struct TProgramStart {
    std::vector<std::string> Params; // the parameters after the program path
    std::string ExePath;             // full path of the program file (UTF-8)
    static TProgramStart FromProcess();
};

class TProgram;
struct TProgramRelease {
    void operator()(TProgram* AProgram) const;
};
// The owner's handle: destroying it runs Release.
template <class T>
using TProgramPtr = std::unique_ptr<T, TProgramRelease>;

class TProgram : public TLoggerObject {
public:
    // Two-phase creation: the C++ constructor sets the fields, then Construct
    // runs the designed creation steps, so the deepest InitObjects already runs
    // during creation. An exception from a step ends the object and passes on.
    template <class T>
    static TProgramPtr<T> Create(TProgramStart AStart = TProgramStart::FromProcess())
    {
        std::unique_ptr<T> program(new T(std::move(AStart)));
        // Named through TProgram: a level may override Construct as protected.
        static_cast<TProgram*>(program.get())->Construct();
        return TProgramPtr<T>(program.release());
    }

    virtual ~TProgram(); // resets Current when it still names this object

    // The current program object, or none.
    static TProgram* Current();

    // Widens AStrMsg, hands it to SafeLog; true when that answered 0 or more.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams = {}) override;
    // Hooks for the levels above; true and nothing here, and nothing in this
    // program calls them.
    virtual bool Ready();
    virtual void Refresh();

    // The initialisation sequence; the main window calls it once after Create.
    bool Init();

    // DoneObjects, Current := none, then the object is destroyed (also when
    // DoneObjects raises; the failure then passes on).
    void Release();

    // Read access for the levels above, the log set and tests.
    const std::u16string& ExePath() const { return FExePath; }
    const std::u16string& ExeName() const { return FExeName; }
    const std::u16string& ExeDir() const { return FExeDir; }
    const std::u16string& ModuleName() const { return FModuleName; }
    std::int32_t ModuleId() const { return FModuleId; }
    bool Console() const { return FConsole; }
    bool Debug() const { return FDebug; }
    bool Silent() const { return FSilent; }
    bool Splash() const { return FSplash; }
    bool Teach() const { return FTeach; }
    TLogDocuments* Logs() const { return FLogs.get(); }

    // Enters FLock, calls DoLog, leaves FLock (also when DoLog throws).
    // -1 while there is no FLock (before InitObjects, after DoneObjects).
    virtual std::int32_t SafeLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                                 const TParams& AParams);

protected:
    explicit TProgram(TProgramStart AStart);

    virtual std::int32_t DoLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                               const TParams& AParams); // FLogs->LogW, or -1 without a log set
    virtual bool DoCommand(std::u16string_view AMsg);  // a command from the log set: not taken here (false)
    virtual void InitObjects();                        // sets up FLock
    virtual void DoneObjects();                        // removes FLock
    virtual bool InitLog();                            // makes the log set: none here (true)
    virtual bool InitConnection();                     // connects to the core: none here (true)
    virtual bool DoneConnection(std::int32_t ACode);   // disconnects from the core: none here (true)
    virtual bool DoneLog();                            // closes and releases FLogs
    virtual bool DoneProgram();                        // the program's own last steps: none here (true)
    // The creation steps after the C++ constructor: switches, paths,
    // Current, InitObjects. Each level runs the inherited step first.
    virtual void Construct();

    std::unique_ptr<std::recursive_mutex> FLock;
    std::u16string FExePath;
    std::u16string FExeName;
    std::u16string FExeDir; // ends in '/'
    std::int32_t FModuleId = 0;
    std::u16string FModuleName;
    bool FConsole = false;
    bool FDebug = false;
    bool FSilent = false;
    bool FSplash = true;
    bool FTeach = false;
    ComPtr<TLogDocuments> FLogs;
    ComPtr<IUnknown> FCoreTypeLib;
    ComPtr<IUnknown> FServerTypeLib;

private:
    friend struct TProgramRelease;
    TProgramStart FStart;
};
