#pragma once

#include "platform/forms.h"

// The calculator's window: instructions and results in Memo1, the inductance
// in Edit1, the capacitance in Edit2, and "calculate" (Button1). Its layout
// is the form definition Unit1.form. It computes nothing itself and catches
// nothing: failures go to the application's central error box.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);

    TMemo* Memo1 = nullptr;
    TButton* Button1 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TLabel* Label1 = nullptr;
    TButton* Button2 = nullptr;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
};

extern TForm1* Form1;

// Takes the computation's decimal separator from the user's regional
// settings; the program runs it at start and whenever the settings change.
void ReadRegionalSettings(TObject* Sender);
