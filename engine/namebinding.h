#pragma once

#include "engine/evalstate.h"
#include "engine/variables.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The one rule for the names a call binds: the row and column names of create, the running
// variables of the loops, the integral, the derivative, the fixed point, animate and the plots,
// and the locals behind "_$". For its lifetime a binding holds each name in the variable table
// of the terms it evaluates and opens the name's scope: inside every term evaluated meanwhile,
// however deeply nested, the name is the bound one and hides a user variable, a user constant,
// a constant and a matrix of that name. When the binding ends, what the table held under the
// name before (an enclosing binding's value, or nothing) is put back, whichever way it ends;
// with Ending::KeepValues a name the table did not hold before keeps its last value there
// (create's indices stay until the evaluation that called it ends), only its scope closes,
// while a name it held (the running name of an enclosing binding, a local) gets its value back,
// so that a term around the call reads its own name after it: sum(mean(create(3;1;m))*n; n; 1; 3).
class NameBinding {
public:
    enum class Ending { Restore, KeepValues };

    NameBinding(EvalState& state, CVariables& vars, const QStringList& names,
                Ending ending = Ending::Restore)
        : vars_(vars), scope_(state, named(names)), restore_(ending == Ending::Restore)
    {
        for (const QString& name : named(names)) {
            std::optional<double> before;
            if (const int slot = vars.slotOf(name); slot >= 0)
                before = vars.valueAt(slot);
            saved_.emplace_back(name, before);
            vars.Add(name, 0.0);
        }
    }
    ~NameBinding()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                vars_.Add(it->first, *it->second);
            else if (restore_)
                vars_.Remove(it->first);
        }
    }
    NameBinding(const NameBinding&) = delete;
    NameBinding& operator=(const NameBinding&) = delete;

    // Whether the name is bound where a term is compiled with vars: a binding of it is open and
    // vars holds it.
    static bool binds(const EvalState& state, const CVariables& vars, const QString& name)
    {
        return state.isScopedName(name) && vars.contains(name);
    }

private:
    static QStringList named(const QStringList& names)
    {
        QStringList kept;
        for (const QString& name : names)
            if (!name.trimmed().isEmpty())
                kept.append(name.trimmed());
        return kept;
    }

    CVariables& vars_;
    NameScope scope_;
    bool restore_;
    std::vector<std::pair<QString, std::optional<double>>> saved_;
};
