#pragma once
// The root of every COM object of the DLL. CBaseObject counts the objects alive, so the DLL can
// tell COM when it may be unloaded. CUnknown adds a reference count and the non-delegating
// IUnknown of an object that may be aggregated: its own interfaces answer IUnknown calls
// through the owner (the outer object when aggregated, else itself), so every interface of one
// COM identity shares one count.

#include <windows.h>
#include <unknwn.h>

class CBaseObject {
 public:
  explicit CBaseObject(const wchar_t* name);
  virtual ~CBaseObject();
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

  const wchar_t* Name() const { return name_; }
  // Objects of the DLL alive now.
  static LONG ObjectCount();

 private:
  const wchar_t* name_;
};

struct INonDelegatingUnknown {
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
 public:
  // outer: the aggregating object, or null.
  CUnknown(const wchar_t* name, IUnknown* outer);

  // IUnknown alone; derived classes answer their interfaces and pass the rest on here.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  // Deletes the object when the count reaches zero.
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  IUnknown* GetOwner() const { return owner_; }

 protected:
  volatile LONG ref_count_ = 0;

 private:
  IUnknown* owner_;
};

// Hands out an interface of an object with one reference, taken through the interface itself.
HRESULT GetInterface(IUnknown* unknown, void** object);

// The IUnknown of a class's COM interfaces: every call goes to the owner.
#define DXI_DECLARE_IUNKNOWN                                                     \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { \
    return GetOwner()->QueryInterface(iid, object);                              \
  }                                                                              \
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }     \
  ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }

// A COM object of one interface that is never aggregated (enumerators, class factories): its
// own count, deleted at zero.
template <class Interface>
class CSimpleComObject : public Interface, public CBaseObject {
 public:
  CSimpleComObject(const wchar_t* name, REFIID iid) : CBaseObject(name), iid_(iid) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, iid_) || IsEqualIID(iid, IID_IUnknown)) {
      return GetInterface(static_cast<Interface*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&ref_count_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&ref_count_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

 private:
  const IID iid_;
  volatile LONG ref_count_ = 0;
};
