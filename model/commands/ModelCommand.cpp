/*
 * Runs an enabled command's work inside one model update and one history transaction, reporting
 * whether it ran.
 */
#include "model/commands/ModelCommand.h"

#include "model/document/DocumentModel.h"
#include "model/history/History.h"

namespace zeda {

bool ModelCommand::Execute() {
  if (!GetUIState().enabled) return false;
  DocumentModelUpdateScope update(model_);
  HistoryTransaction transaction(model_.History());
  ExecuteCore();
  return true;
}

}  // namespace zeda
