#pragma once

// Creates the shared texts, the settings and the appearance objects in the program's start-up order; later
// calls do nothing. Needs the QApplication of the test.
void setupAppearance();
