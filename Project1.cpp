/*
 * Installs the regional settings handler before initialising, then runs the form.
 */
#include "Unit1.h"

int main()
{
    Application->OnSettingsChange = ReadRegionalSettings;
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
