/*
 * Routes each dialog request to one replaceable callback kept for the whole program.
 */
#include "services/ui/dialogrecord.h"

namespace ComBas {
namespace {

DialogRunner& runner()
{
    static DialogRunner installed;
    return installed;
}

} // namespace

void setDialogRunner(DialogRunner r)
{
    runner() = std::move(r);
}

void showDialogRecord()
{
    if (runner()) {
        // dialogCancelled keeps its old value here unless the runner writes it.
        runner()();
        return;
    }
    dialogCancelled = true;
}

} // namespace ComBas
