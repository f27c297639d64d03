#pragma once

// Lets the table layer ask for a table's password in a modal Qt dialog.
void InstallQtPasswordPrompt();
