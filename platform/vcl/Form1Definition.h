#pragma once

#include "platform/vcl/FormDefinition.h"

// The main window's form: the two label-type grids, the import button
// between them, the explanation above and the target path below.
const FormDefinition& Form1Definition();
