// The validation procedures of both lists, and the parameterised checks behind the
// ones that share a rule.
#pragma once
#include <string>

class TMMValidation;

// ---- single-thread validations ----
bool Validate1(TMMValidation&);
bool Validate2(TMMValidation&);
bool Validate3(TMMValidation&);
bool Validate4(TMMValidation&);
bool Validate5(TMMValidation&);
bool Validate6(TMMValidation&);
bool Validate7(TMMValidation&);
bool Validate8(TMMValidation&);
bool Validate9(TMMValidation&);
bool Validate10(TMMValidation&);
bool Validate11(TMMValidation&);
bool Validate12(TMMValidation&);
bool Validate14(TMMValidation&);
bool Validate15(TMMValidation&);
bool Validate16(TMMValidation&);
bool Validate17(TMMValidation&);
bool Validate18(TMMValidation&);
bool Validate19(TMMValidation&);
bool Validate20(TMMValidation&);
bool Validate21(TMMValidation&);
bool Validate22(TMMValidation&);
bool Validate24(TMMValidation&);
bool Validate26(TMMValidation&);
bool Validate32(TMMValidation&);

// ---- multi-threaded validations ----
bool Validate25(TMMValidation&);
bool Validate28(TMMValidation&);

// ---- address-space exhaustion ----
bool Validate13(TMMValidation&);
bool Validate29(TMMValidation&);
bool Validate30(TMMValidation&);
bool Validate31(TMMValidation&);
bool Validate33(TMMValidation&);

// ---- resizing a block to the size it has ----
bool Validate34(TMMValidation&);
bool Validate35(TMMValidation&);
bool Validate36(TMMValidation&);
bool Validate37(TMMValidation&);
bool Validate38(TMMValidation&);

// ---- heap history ----
// Run in the child before the validation of that number: fill blocks of the sizes it
// will request and free them, so that a manager that hands out recycled memory
// without the content a check expects (zeros, the kept bytes) is caught, as in one
// long-running process.
void PrepareHeapForValidate3();
void PrepareHeapForValidate4();

// ---- leak check ----
bool Validate27(TMMValidation&);

// The leak check against the library of that name: its export "LeakSomeMemory" is
// called once and the library unloaded; passes when the address space in use is back
// to what it was, within 3 KB.
bool LeakCheck(const std::string& libraryName);

// The test library of this build: "MMUsageDLL_<CompilerName>_<MMName>.so" (the preload
// build has one for every manager, "..._preload.so").
std::string TestLibraryName();

