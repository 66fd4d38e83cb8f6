// Our DirectShow base layer between two filters of its own, with the system's memory allocator:
// connection, allocator agreement, streaming, enumerators, persistence and the class factory.
// Every object a test makes must be gone when it ends: the filters count their destructions,
// the layer counts every object alive, and what the system's allocator was handed is released.
#include <gtest/gtest.h>

#include <objbase.h>

#include "hosts/dxi/base/class_factory.h"
#include "hosts/dxi/base/enum_pins.h"
#include "hosts/dxi/base/persist_stream.h"
#include "tests/hosts/dxi/dxi_com_test_objects.h"

namespace {

class BaseLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM must be up before any filter or allocator is made, and CoUninitialize comes last, after
    // the counts have been checked.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // The counter is global and outlives a test, so each test starts it at zero.
    g_filters_destroyed = 0;
    ASSERT_EQ(CBaseObject::ObjectCount(), 0);
  }
  void TearDown() override {
    EXPECT_EQ(CBaseObject::ObjectCount(), 0) << "objects of the layer outlived the test";
    EXPECT_EQ(dxi_can_unload_now(), S_OK);
    CoUninitialize();
  }

  // A new filter with one reference held by the test.
  static TestFilter* NewFilter() {
    // A new filter starts with no references, so this AddRef makes the one that the test's last
    // Release takes back to 0, which destroys the filter.
    TestFilter* filter = new TestFilter();
    filter->AddRef();
    return filter;
  }
};

TEST_F(BaseLayerTest, TwoFiltersConnectStreamAndComeApartWithEveryReferenceReturned) {
  TestFilter* upstream = NewFilter();
  TestFilter* downstream = NewFilter();
  IPin* out = &upstream->Output();
  IPin* in = &downstream->Input();

  ASSERT_EQ(out->Connect(in, nullptr), S_OK);
  EXPECT_EQ(out->Connect(in, nullptr), VFW_E_ALREADY_CONNECTED);
  IPin* peer = nullptr;
  ASSERT_EQ(in->ConnectedTo(&peer), S_OK);
  EXPECT_EQ(peer, out);
  peer->Release();
  AM_MEDIA_TYPE agreed{};
  ASSERT_EQ(in->ConnectionMediaType(&agreed), S_OK);
  EXPECT_TRUE(agreed == audio_type(float_stereo_format()));
  // The type was copied into agreed with its own format block, which FreeMediaType gives back.
  FreeMediaType(agreed);

  // Both sides use one allocator of the system; the test keeps a reference to see it released.
  IMemAllocator* allocator = downstream->Input().Allocator();
  ASSERT_NE(allocator, nullptr);
  EXPECT_EQ(allocator, upstream->Output().Allocator());
  // Both pins must drop their references when they come apart; with this one kept, the last
  // Release returning 0 proves that they did.
  allocator->AddRef();

  // Streaming while paused and running; the state is refused to connection changes.
  ASSERT_EQ(downstream->Pause(), S_OK);
  // The receiver was started first, so that it is ready when samples come, and below the sender
  // stops first.
  ASSERT_EQ(upstream->Run(0), S_OK);
  EXPECT_EQ(out->Disconnect(), VFW_E_NOT_STOPPED);
  for (int i = 0; i < 3; ++i) {
    IMediaSample* sample = nullptr;
    // The sample comes with a reference, which the loop returns after delivery; otherwise its
    // buffer would never go back to the allocator.
    ASSERT_EQ(upstream->Output().GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The values are 0.25, 0.5 and 0.75, so first_value at 0.75 is the first float of the last
    // sample received. Eight bytes are one stereo float frame.
    const float value = 0.25f * (i + 1);
    std::memcpy(data, &value, sizeof value);
    sample->SetActualDataLength(8);
    EXPECT_EQ(upstream->Output().Deliver(sample), S_OK);
    sample->Release();
  }
  EXPECT_EQ(downstream->Input().received, 3);
  EXPECT_EQ(downstream->Input().first_value, 0.75f);
  EXPECT_EQ(upstream->Output().DeliverEndOfStream(), S_OK);

  ASSERT_EQ(upstream->Stop(), S_OK);
  ASSERT_EQ(downstream->Stop(), S_OK);
  // A stopped input pin refuses samples.
  TestSample late(8);
  EXPECT_EQ(downstream->Input().Receive(&late), VFW_E_WRONG_STATE);

  EXPECT_EQ(out->Disconnect(), S_OK);
  EXPECT_EQ(in->Disconnect(), S_OK);
  EXPECT_EQ(in->Disconnect(), S_FALSE);
  EXPECT_EQ(in->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  // A failed ConnectedTo also clears peer, which still held the old pin.
  EXPECT_EQ(peer, nullptr);

  EXPECT_EQ(upstream->Release(), 0u);
  EXPECT_EQ(downstream->Release(), 0u);
  EXPECT_EQ(g_filters_destroyed, 2);
  EXPECT_EQ(allocator->Release(), 0u);
}

TEST_F(BaseLayerTest, AConnectionNoTypeFitsLeavesBothPinsAsTheyWere) {
  TestFilter* upstream = NewFilter();
  TestFilter* downstream = NewFilter();
  // The type offered now has a rate the receiver does not take, so the search ends without a match
  // and no allocator is kept.
  upstream->Output().offered_rate = 48000;
  EXPECT_EQ(upstream->Output().Connect(&downstream->Input(), nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
  EXPECT_FALSE(upstream->Output().IsConnected());
  EXPECT_FALSE(downstream->Input().IsConnected());
  EXPECT_EQ(upstream->Output().Allocator(), nullptr);
  // A full type the receiver refuses, and a pin of the same direction.
  const CMediaType refused = audio_type(float_stereo_format(48000));
  // A complete type is tried alone, hence a different error from the search above.
  EXPECT_EQ(upstream->Output().Connect(&downstream->Input(), &refused), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(upstream->Output().Connect(&downstream->Output(), nullptr), VFW_E_INVALID_DIRECTION);
  EXPECT_FALSE(upstream->Output().IsConnected());
  // A running filter connects nothing.
  upstream->Output().offered_rate = 44100;
  ASSERT_EQ(upstream->Pause(), S_OK);
  // With the rate back at 44100 the types would fit, so the refusal comes from the paused state
  // alone.
  EXPECT_EQ(upstream->Output().Connect(&downstream->Input(), nullptr), VFW_E_NOT_STOPPED);
  ASSERT_EQ(upstream->Stop(), S_OK);
  upstream->Release();
  downstream->Release();
  EXPECT_EQ(g_filters_destroyed, 2);
}

TEST_F(BaseLayerTest, PinAndTypeEnumeratorsHoldTheirOwnersAndNoticeChanges) {
  TestFilter* filter = NewFilter();
  IEnumPins* pins = nullptr;
  ASSERT_EQ(filter->EnumPins(&pins), S_OK);
  IPin* found[3] = {};
  ULONG fetched = 0;
  // Asking for three of two pins gives both, input first, and S_FALSE for the shortfall; each pin
  // comes with a reference.
  EXPECT_EQ(pins->Next(3, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(found[0], static_cast<IPin*>(&filter->Input()));
  EXPECT_EQ(found[1], static_cast<IPin*>(&filter->Output()));
  found[0]->Release();
  found[1]->Release();
  EXPECT_EQ(pins->Next(1, found, nullptr), S_FALSE);
  EXPECT_EQ(pins->Reset(), S_OK);
  EXPECT_EQ(pins->Skip(1), S_OK);
  IEnumPins* copy = nullptr;
  // The clone takes over the position: after Skip(1) its next pin is the output.
  ASSERT_EQ(pins->Clone(&copy), S_OK);
  ASSERT_EQ(copy->Next(1, found, nullptr), S_OK);
  EXPECT_EQ(found[0], static_cast<IPin*>(&filter->Output()));
  found[0]->Release();
  // A changed pin version makes an enumerator refuse until Reset takes up the new one; Skip(2)
  // then reaches the end and is still S_OK.
  filter->IncrementPinVersion();
  EXPECT_EQ(copy->Next(1, found, &fetched), VFW_E_ENUM_OUT_OF_SYNC);
  EXPECT_EQ(copy->Reset(), S_OK);
  EXPECT_EQ(copy->Skip(2), S_OK);
  copy->Release();

  IPin* pin = nullptr;
  ASSERT_EQ(filter->FindPin(L"Out", &pin), S_OK);
  PIN_INFO info{};
  ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Out");
  EXPECT_EQ(info.dir, PINDIR_OUTPUT);
  // QueryPinInfo fills in the filter with a reference of its own; left unreleased it would keep
  // the filter alive.
  info.pFilter->Release();
  LPWSTR id = nullptr;
  ASSERT_EQ(pin->QueryId(&id), S_OK);
  EXPECT_STREQ(id, L"Out");
  CoTaskMemFree(id);
  IEnumMediaTypes* types = nullptr;
  ASSERT_EQ(pin->EnumMediaTypes(&types), S_OK);
  pin->Release();
  EXPECT_EQ(filter->FindPin(L"Elsewhere", &pin), VFW_E_NOT_FOUND);

  // The enumerators keep the filter alive after the test lets it go.
  filter->Release();
  // pins and types still hold references here; the filter goes with the last of the enumerators
  // released below.
  EXPECT_EQ(g_filters_destroyed, 0);
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(types->Next(1, &type, nullptr), S_OK);
  EXPECT_TRUE(*type == audio_type(float_stereo_format()));
  DeleteMediaType(type);
  EXPECT_EQ(types->Next(1, &type, nullptr), S_FALSE);
  IEnumMediaTypes* type_copy = nullptr;
  ASSERT_EQ(types->Clone(&type_copy), S_OK);
  types->Release();
  type_copy->Release();
  pins->Release();
  EXPECT_EQ(g_filters_destroyed, 1);
}

TEST_F(BaseLayerTest, MediaTypesOwnTheirFormatBlockAndTheirTypeObjectReference) {
  CountedObject holder;
  {
    CMediaType type = audio_type(float_stereo_format());
    type.pUnk = &holder;
    // pUnk is set by hand, so its reference is added by hand too; the type's destructor releases
    // it. The count is 1 at first, 2 with type, 3 with copy and 4 with record, and is back to 1
    // after the block.
    holder.AddRef();
    CMediaType copy(type);
    EXPECT_EQ(holder.references, 3);
    EXPECT_NE(copy.pbFormat, type.pbFormat);
    EXPECT_TRUE(copy == type);
    AM_MEDIA_TYPE* record = CreateMediaType(&copy);
    EXPECT_EQ(holder.references, 4);
    DeleteMediaType(record);

    CMediaType partial;
    partial.majortype = MEDIATYPE_Audio;
    // An unset field in the partial type matches anything; once the subtype is PCM the float type
    // no longer fits.
    EXPECT_TRUE(type.MatchesPartial(partial));
    partial.subtype = MEDIASUBTYPE_PCM;
    EXPECT_FALSE(type.MatchesPartial(partial));
    EXPECT_TRUE(CMediaType::IsPartiallySpecified(partial));
    EXPECT_FALSE(CMediaType::IsPartiallySpecified(type));
  }
  EXPECT_EQ(holder.references, 1);
}

// An object saved with the version text and four bytes of its own.
class PersistentObject : public CUnknown, public CPersistStream {
 public:
  PersistentObject() : CUnknown(L"Persistent object", nullptr) {}
  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    *clsid = CLSID_TestFilter;
    return S_OK;
  }
  HRESULT WriteToStream(IStream* stream) override { return stream->Write(&value, 4, nullptr); }
  HRESULT ReadFromStream(IStream* stream) override {
    // Counted before the read, so that a test can tell whether the object was reached at all.
    ++reads;
    ULONG got = 0;
    const HRESULT result = stream->Read(&value, 4, &got);
    // A stream can end early without a failing result, so the byte count is checked as well.
    return FAILED(result) ? result : (got == 4 ? S_OK : E_FAIL);
  }
  int SizeMax() override { return 4; }
  DWORD GetSoftwareVersion() override { return version; }

  DWORD version = 0;
  int32_t value = 0;
  int reads = 0;
};

// With TRUE the stream owns its memory and frees it on the last Release, which is the caller's
// job. The seek is needed because writing leaves the position at the end.
IStream* stream_of(const void* bytes, size_t size) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  stream->Write(bytes, static_cast<ULONG>(size), nullptr);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

TEST_F(BaseLayerTest, PersistentObjectsBeginTheirStreamWithTheVersionText) {
  PersistentObject* object = new PersistentObject();
  object->NonDelegatingAddRef();
  object->value = 0x12345678;
  object->version = 7;
  object->SetDirty(true);
  ULARGE_INTEGER size{};
  ASSERT_EQ(object->GetSizeMax(&size), S_OK);
  // Twelve characters of two bytes for the version text and 4 bytes for the value make 28.
  EXPECT_EQ(size.QuadPart, 28u);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(object->Save(stream, TRUE), S_OK);
  EXPECT_EQ(object->IsDirty(), S_FALSE);
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream, &memory);
  const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(memory));
  // Eleven digits, filled with zeros, and a space that ends the version.
  EXPECT_EQ(std::wstring(text, 12), L"00000000007 ");
  GlobalUnlock(memory);

  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  object->value = 0;
  ASSERT_EQ(object->Load(stream), S_OK);
  EXPECT_EQ(object->value, 0x12345678);
  EXPECT_EQ(object->LoadedVersion(), 7);
  stream->Release();

  // Versions as older writers ended them, and texts that are no version: refused before the
  // object reads anything.
  struct Case {
    const wchar_t* text;
    HRESULT result;
  };
  // Accepted versions may carry a leading minus sign and end in a tab, carriage return or line
  // feed. Refused are a letter, a longer run of digits, a sign between digits and a text without
  // an end.
  const Case cases[] = {
      {L"-0000000005\t", S_OK},
      {L"42\r", S_OK},
      {L"7\n", S_OK},
      {L"0000000000x ", VFW_E_INVALID_FILE_FORMAT},
      {L"00000000000000000 ", VFW_E_INVALID_FILE_FORMAT},
      {L"1-1 ", VFW_E_INVALID_FILE_FORMAT},
      {L"000", VFW_E_INVALID_FILE_FORMAT},  // the stream ends inside the version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version text " << std::wstring(c.text).size());
    const int32_t payload = 99;
    // Taking wcslen * 2 bytes leaves out the closing null, so the last case really ends inside the
    // version.
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(c.text),
                            reinterpret_cast<const BYTE*>(c.text) + std::wcslen(c.text) * 2);
    if (c.result == S_OK) {
      bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&payload),
                   reinterpret_cast<const BYTE*>(&payload) + 4);
    }
    IStream* input = stream_of(bytes.data(), bytes.size());
    const int reads = object->reads;
    EXPECT_EQ(object->Load(input), c.result);
    EXPECT_EQ(object->reads, reads + (c.result == S_OK ? 1 : 0));
    input->Release();
  }
  object->NonDelegatingRelease();
}

CUnknown* create_test_filter(IUnknown* outer, HRESULT*) { return new TestFilter(outer); }
// Reports failure yet returns an object, so the factory has to delete it.
CUnknown* create_failing(IUnknown* outer, HRESULT* result) {
  *result = E_FAIL;
  return new TestFilter(outer);
}

// {4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E002}
constexpr CLSID CLSID_FailingFilter = {
    0x4A1F9C2E, 0x35D0, 0x4B6B, {0x9E, 0x41, 0x7C, 0x35, 0xA1, 0xD2, 0xE0, 0x02}};
const CFactoryTemplate kTemplates[] = {
    {L"Test filter", &CLSID_TestFilter, create_test_filter, nullptr},
    {L"Failing filter", &CLSID_FailingFilter, create_failing, nullptr},
};

// An object that aggregates a test filter: its IUnknown answers for both.
class Outer : public IUnknown {
 public:
  // IUnknown must come from the outer object to keep one identity for the pair; other interfaces
  // are asked of inner, which must be set before.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Never deletes: the object lives on the test's stack.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  LONG references = 1;
  IUnknown* inner = nullptr;
};

TEST_F(BaseLayerTest, TheClassFactoryServesItsTableAndTheDllStaysWhileAnythingLives) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dxi_get_class_object(kTemplates, 2, CLSID_TestFilter, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
            S_OK);
  // The factory alone is enough to keep the module loaded.
  EXPECT_EQ(dxi_can_unload_now(), S_FALSE);
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
  CLSID clsid{};
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TestFilter));
  EXPECT_EQ(filter->Release(), 0u);
  EXPECT_EQ(g_filters_destroyed, 1);

  // Aggregation: only the inner object's own IUnknown may be asked for.
  Outer outer;
  // Refused without making a filter: the count of 2 destroyed below holds only the first filter
  // and the aggregated one.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            E_NOINTERFACE);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  ASSERT_EQ(outer.QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
  EXPECT_EQ(outer.references, 2);  // the filter's interfaces count on the outer object
  filter->Release();
  EXPECT_EQ(outer.references, 1);
  // The inner object's own IUnknown has a separate count, so this Release destroys the filter
  // while outer still stands at 1.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(g_filters_destroyed, 2);

  // A lock outlives the factory it was taken through. It is undone through another factory, so the
  // count belongs to the module.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(dxi_can_unload_now(), S_FALSE);
  ASSERT_EQ(dxi_get_class_object(kTemplates, 2, CLSID_FailingFilter, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // A creation that fails is answered and its object deleted.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            E_FAIL);
  EXPECT_EQ(filter, nullptr);
  EXPECT_EQ(g_filters_destroyed, 3);
  factory->Release();

  void* nothing = nullptr;
  // An interface id serves here as a class id the table does not hold.
  EXPECT_EQ(dxi_get_class_object(kTemplates, 2, IID_IBaseFilter, IID_IClassFactory, &nothing),
            CLASS_E_CLASSNOTAVAILABLE);
}

bool key_exists(const std::wstring& name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

// A null name reads the key's default value. A missing value, one of another type or one longer
// than the buffer gives (none), which no expected text equals.
std::wstring string_value(const std::wstring& key, const wchar_t* name) {
  wchar_t text[MAX_PATH] = {};
  DWORD bytes = sizeof text;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
      ERROR_SUCCESS) {
    return L"(none)";
  }
  return text;
}

const std::wstring kFilterInstance =
    L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\"
    L"{4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E001}";

// A class of its own, so that the registrations of the two tests never meet when they run at
// once: {4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E003}.
constexpr CLSID CLSID_TableFilter = {
    0x4A1F9C2E, 0x35D0, 0x4B6B, {0x9E, 0x41, 0x7C, 0x35, 0xA1, 0xD2, 0xE0, 0x03}};
// This text and the one below must spell the same id as CLSID_TableFilter.
const std::wstring kTableFilterClass = L"CLSID\\{4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E003}";
const std::wstring kTableFilterInstance =
    L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\"
    L"{4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E003}";

TEST_F(BaseLayerTest, TheFilterRegistersWithTheSystemsFilterMapperAndLeavesAgain) {
  TestFilter* filter = NewFilter();
  ASSERT_EQ(filter->Register(), S_OK);
  EXPECT_TRUE(key_exists(kFilterInstance));
  EXPECT_EQ(string_value(kFilterInstance, L"FriendlyName"), L"Lyrant test filter");
  ASSERT_EQ(filter->Unregister(), S_OK);
  EXPECT_FALSE(key_exists(kFilterInstance));
  EXPECT_EQ(filter->Unregister(), S_OK);
  filter->Release();
}

TEST_F(BaseLayerTest, ATableRegistersItsClassesAsServersOfTheModuleAndItsFilters) {
  // A copy, so that the class id can be changed without touching the setup the test filter uses.
  AMOVIESETUP_FILTER setup = *test_filter_setup();
  setup.clsid = &CLSID_TableFilter;
  const CFactoryTemplate table[] = {
      {L"Test filter", &CLSID_TableFilter, create_test_filter, &setup}};
  // A null module means the running program, whose path must then appear as the server.
  ASSERT_EQ(dxi_register_templates(nullptr, table, 1, true), S_OK);
  ASSERT_EQ(dxi_register_templates(nullptr, table, 1, true), S_OK);  // again: the same keys
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  EXPECT_EQ(string_value(kTableFilterClass, nullptr), L"Test filter");
  EXPECT_EQ(string_value(kTableFilterClass + L"\\InprocServer32", nullptr), module);
  EXPECT_EQ(string_value(kTableFilterClass + L"\\InprocServer32", L"ThreadingModel"), L"Both");
  EXPECT_TRUE(key_exists(kTableFilterInstance));

  // Removal takes away the class and the filter entry, and can be repeated.
  ASSERT_EQ(dxi_register_templates(nullptr, table, 1, false), S_OK);
  EXPECT_FALSE(key_exists(kTableFilterClass));
  EXPECT_FALSE(key_exists(kTableFilterInstance));
  EXPECT_EQ(dxi_register_templates(nullptr, table, 1, false), S_OK);
}

}  // namespace
