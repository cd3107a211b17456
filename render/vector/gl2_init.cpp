/*
 * Writes the job-start HP-GL/2 defaults, marks every cached HP-GL/2 value unknown and returns the
 * stream to PCL context.
 */
#include "render/output/gl2_writer.h"
#include "render/vector/gl2_commands.h"
#include "render/output/gl2_writer.h"
#include "render/vector/gl2_state.h"

namespace kadu::render {

BOOL GL2InitState(PDEV* pdev) {
  WriteGL2(&pdev->stream, "INSP1PP1WU0PW0.05TR0LT;");
  Gl2ForgetCaches(pdev);
  SetGL2Context(&pdev->stream, FALSE);
  return TRUE;
}

}  // namespace kadu::render
