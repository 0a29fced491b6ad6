#include "tests/setup/FailingShellLink.h"

#include "platform/Handles.h"

namespace {
// Names of the steps to fail, shared by the factory and all links. The ones looked up are
// CreateInstance, IPersistFile, IPersistStream, SetPath, SetArguments, SetDescription and
// SetIconLocation; another name has no effect.
std::set<std::string> g_failing;
IClassFactory* g_realFactory = nullptr;

bool Fails(const char* step) { return g_failing.count(step) != 0; }

class Link final : public IShellLinkA, public IPersistFile, public IPersistStream {
public:
    Link(ComPtr<IShellLinkA> link, ComPtr<IPersistFile> file, ComPtr<IPersistStream> stream)
        : m_link(std::move(link)), m_file(std::move(file)), m_stream(std::move(stream)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // IUnknown is answered with the IShellLinkA base each time, because COM compares objects
        // by that pointer and each of the three bases has its own. The casts matter: each
        // interface lies at a different address within the object.
        if (iid == IID_IUnknown || iid == IID_IShellLinkA) *out = static_cast<IShellLinkA*>(this);
        else if ((iid == IID_IPersistFile || iid == IID_IPersist) && !Fails("IPersistFile"))
            *out = static_cast<IPersistFile*>(this);
        else if (iid == IID_IPersistStream && !Fails("IPersistStream"))
            *out = static_cast<IPersistStream*>(this);
        else return *out = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first, as the member no longer exists once the object has deleted
        // itself.
        const ULONG refs = --m_refs;
        if (!refs) delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE GetPath(LPSTR a, int b, WIN32_FIND_DATAA* c, DWORD d) override { return m_link->GetPath(a, b, c, d); }
    HRESULT STDMETHODCALLTYPE GetIDList(LPITEMIDLIST* a) override { return m_link->GetIDList(a); }
    HRESULT STDMETHODCALLTYPE SetIDList(LPCITEMIDLIST a) override { return m_link->SetIDList(a); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR a, int b) override { return m_link->GetDescription(a, b); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR a) override { return Fails("SetDescription") ? E_FAIL : m_link->SetDescription(a); }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR a, int b) override { return m_link->GetWorkingDirectory(a, b); }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR a) override {
        return Fails("SetWorkingDirectory") ? E_FAIL : m_link->SetWorkingDirectory(a);
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR a, int b) override { return m_link->GetArguments(a, b); }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR a) override { return Fails("SetArguments") ? E_FAIL : m_link->SetArguments(a); }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD* a) override { return m_link->GetHotkey(a); }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD a) override { return m_link->SetHotkey(a); }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* a) override { return m_link->GetShowCmd(a); }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int a) override { return m_link->SetShowCmd(a); }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR a, int b, int* c) override { return m_link->GetIconLocation(a, b, c); }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR a, int b) override { return Fails("SetIconLocation") ? E_FAIL : m_link->SetIconLocation(a, b); }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR a, DWORD b) override { return m_link->SetRelativePath(a, b); }
    HRESULT STDMETHODCALLTYPE Resolve(HWND a, DWORD b) override { return m_link->Resolve(a, b); }
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR a) override { return Fails("SetPath") ? E_FAIL : m_link->SetPath(a); }

    // IPersistFile and IPersistStream both declare this method and IsDirty with the same
    // signature, so one override serves both and asks the file interface.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* a) override { return m_file->GetClassID(a); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return m_file->IsDirty(); }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR a, DWORD b) override { return m_file->Load(a, b); }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR a, BOOL b) override { return m_file->Save(a, b); }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR a) override { return m_file->SaveCompleted(a); }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* a) override { return m_file->GetCurFile(a); }

    // Load and Save differ in argument types from the file versions, so these are separate
    // overrides that go to the stream interface.
    HRESULT STDMETHODCALLTYPE Load(IStream* a) override { return m_stream->Load(a); }
    HRESULT STDMETHODCALLTYPE Save(IStream* a, BOOL b) override { return m_stream->Save(a, b); }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* a) override { return m_stream->GetSizeMax(a); }

private:
    ComPtr<IShellLinkA> m_link;
    ComPtr<IPersistFile> m_file;
    ComPtr<IPersistStream> m_stream;
    ULONG m_refs = 1;
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return *out = nullptr, E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG refs = --m_refs;
        if (!refs) delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        // Fails before the real factory is used, with the code COM gives for a class that is not
        // registered.
        if (Fails("CreateInstance")) return *out = nullptr, REGDB_E_CLASSNOTREG;
        ComPtr<IShellLinkA> link;
        // The real object is asked for a fixed interface here; the one the caller wants is asked
        // of the wrapper below, so that a refused interface is refused at creation too.
        HRESULT hr = g_realFactory->CreateInstance(outer, IID_IShellLinkA, link.put_void());
        if (FAILED(hr)) return hr;
        ComPtr<IPersistFile> file;
        if (FAILED(hr = link->QueryInterface(IID_IPersistFile, file.put_void()))) return hr;
        ComPtr<IPersistStream> stream;
        if (FAILED(hr = link->QueryInterface(IID_IPersistStream, stream.put_void()))) return hr;
        Link* wrapper = new Link(std::move(link), std::move(file), std::move(stream));
        hr = wrapper->QueryInterface(iid, out);
        // Gives up the creator's reference. If the query succeeded the count goes from 2 to 1 and
        // the caller owns the link; if it was refused it goes from 1 to 0 and the wrapper is
        // deleted with its three pointers.
        wrapper->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ULONG m_refs = 1;
};
}  // namespace

FailingShellLinkClass::FailingShellLinkClass(std::set<std::string> failing) {
    g_failing = std::move(failing);
    // Has to come before the registration below: a later lookup could return this file's own
    // factory, which would then call itself without end.
    CoGetClassObject(CLSID_ShellLink, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                     reinterpret_cast<void**>(&g_realFactory));
    m_factory = new Factory;
    // Registered for multiple use, so the one factory serves every link created until it is
    // revoked. COM holds a reference of its own meanwhile.
    CoRegisterClassObject(CLSID_ShellLink, m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
}

FailingShellLinkClass::~FailingShellLinkClass() {
    // Revoked first, so that COM hands out no more references to the factory before the
    // constructor's own is released.
    CoRevokeClassObject(m_cookie);
    m_factory->Release();
    // Null if the lookup in the constructor failed.
    if (g_realFactory) g_realFactory->Release();
    g_realFactory = nullptr;
}
