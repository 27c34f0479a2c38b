#pragma once
// The user's tasks: a task is a named frame with a start and an end; the task
// list keeps its tasks in an inner frame list that it owns for its whole life.
#include "frames/Velk_AI_List.h"
#include "frames/aiFreim.h"

class TAITask : public TAIFreimNamed {
public:
    static ComPtr<TAITask> Create(ComPtr<IAISource> ASource, std::int64_t AId)
    {
        return MakeFrame<TAITask>(std::move(ASource), AId);
    }

    // Name, Title, Description, DateTimeStart and DateTimeEnd as unescaped
    // elements, one after the other, the date-times as "dd.mm.yyyy hh.nn.ss".
    std::u16string GetText() const override;
    bool LoadFromXml(TVelkXmlNode1* ANode) override;
    bool SaveToXml(TVelkXmlNode1* ANode) override;

    TDateTime DateTimeStart() const { return FDateTimeStart; }
    TDateTime DateTimeEnd() const { return FDateTimeEnd; }
    void SetDateTimeStart(TDateTime AValue)
    {
        FDateTimeStart = AValue;
        Changed();
    }
    void SetDateTimeEnd(TDateTime AValue)
    {
        FDateTimeEnd = AValue;
        Changed();
    }

protected:
    friend class TAIFreim;
    using TAIFreimNamed::TAIFreimNamed;

private:
    TDateTime FDateTimeStart = 0;
    TDateTime FDateTimeEnd = 0;
};

class TAITaskList : public TAIFreim {
public:
    static ComPtr<TAITaskList> Create(ComPtr<IAISource> ASource, std::int64_t AId)
    {
        return MakeFrame<TAITaskList>(std::move(ASource), AId);
    }

    // Disposes of the inner list and lets go of it, and so of the tasks only
    // it held. A disposed task list is empty and takes no tasks.
    void Dispose() override;

    int Add(ComPtr<TAITask> ATask);
    // ATask at AIndex (0..Count); false for none or another index.
    bool Insert(int AIndex, ComPtr<TAITask> ATask);
    int Count() const;
    bool Delete(int AIndex);
    // The task at AIndex; none outside 0..Count-1.
    ComPtr<TAITask> GetTask(int AIndex);
    // The task the list holds at AIndex, without a counted reference (see
    // TAIList::HeldFreim); none where GetTask would have to make one.
    const TAITask* HeldTask(int AIndex) const;

protected:
    friend class TAIFreim;
    using TAIFreim::TAIFreim;

    void Init() override;
    void Done() override;

private:
    ComPtr<TAIList> FList;
};
