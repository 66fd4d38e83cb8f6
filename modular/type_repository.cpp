// The module type repository: categories, module types and their descriptors.

#include "modular/type_repository.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kiv/services/kiv_text_encoding.h"

namespace {

// A bad index gives null instead of an access outside the vector; FindMessageByIndexWalk depends
// on this to see the end. The pointer is borrowed: the list's unique_ptr goes on owning the
// object.
template <class T>
T* At(const std::vector<std::unique_ptr<T>>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index].get() : nullptr;
}

template <class T>
T* At(const std::vector<T*>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : nullptr;
}

// On the owning lists the erase also destroys the element, so pointers handed out for it end here.
// Later elements move down: with three entries, removing index 1 puts the former index 2 at index
// 1.
template <class T>
void RemoveAt(std::vector<T>* list, int index) {
  if (index >= 0 && index < static_cast<int>(list->size())) list->erase(list->begin() + index);
}

// A null on either side gives false, even when both are null, so a null name matches no entry.
bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

// --- OwnedText ------------------------------------------------------------------------------

OwnedText::~OwnedText() { std::free(text_); }

void OwnedText::Set(const char* text) {
  // Passing back the pointer from Get() must stop here, because the free below would destroy the
  // source before it is copied.
  if (text == text_) return;
  std::free(text_);
  text_ = kiv_strdup(text);
}

// --- Descriptors ----------------------------------------------------------------------------

CMessage::CMessage(int id, const char* name, const char* help)
    : name_(name), help_(help), id_(id) {}

// The three values are stored as given; nothing orders or clamps them.
CParameter::CParameter(const char* name, float minimum, float default_value, float maximum,
                       unsigned char extra)
    : name_(name),
      float_min_(minimum),
      float_default_(default_value),
      float_max_(maximum),
      extra_(extra),
      is_float_(1) {}

CParameter::CParameter(const char* name, int minimum, int default_value, int maximum,
                       unsigned char extra)
    : name_(name),
      int_min_(minimum),
      int_default_(default_value),
      int_max_(maximum),
      extra_(extra),
      is_float_(0) {}

// --- CModuleType ----------------------------------------------------------------------------

CModuleType::CModuleType(const char* type_name, CCategory* category)
    : type_name_(type_name), category_(category) {}

CModuleType::~CModuleType() = default;

void CModuleType::SetNames(const char* display_name, const char* second_display_name,
                           const char* help) {
  display_name_.Set(display_name);
  second_display_name_.Set(second_display_name);
  help_.Set(help);
}

void CModuleType::SetDescription(const char* description) {
  // An empty string is stored as null, so readers have a single test for a missing description.
  description_.Set(description && *description ? description : nullptr);
  // The old scan is dropped before the early return, so a failed or missing new text cannot leave
  // the form of the previous one behind.
  parsed_.reset();
  if (!description_.Get()) return;
  try {
    t_type_description_parse parse;
    if (type_description_scan(&parse, description_.Get()) == type_description_ok) {
      // The scan works in a local parse object. Its t_type_description part is copied to the heap,
      // and the parse itself ends with this block.
      parsed_ = std::make_unique<t_type_description>(static_cast<const t_type_description&>(parse));
    }
  } catch (const std::bad_alloc&) {
    parsed_.reset();  // the text stays without a scanned form
  }
}

// The result is the stored copy, not the argument. Growth of the vector moves the unique_ptr and
// not the OwnedText, so the pointer holds until this name is removed or the type is destroyed. If
// the copy fails, the entry is still added and counted, with a null text.
const char* CModuleType::AddInputName(const char* name) {
  inputs_.push_back(std::make_unique<OwnedText>(name));
  return inputs_.back()->Get();
}

const char* CModuleType::AddOutputName(const char* name) {
  outputs_.push_back(std::make_unique<OwnedText>(name));
  return outputs_.back()->Get();
}

CParameter* CModuleType::AddIntParameter(const char* name, int minimum, int maximum,
                                         int default_value, unsigned char extra) {
  // This method takes the default last, but the constructor wants it in the middle: 0, 10, 5 comes
  // in and 0, 5, 10 is passed on. The int arguments select the integer constructor.
  parameters_.push_back(std::make_unique<CParameter>(name, minimum, default_value, maximum, extra));
  return parameters_.back().get();
}

CParameter* CModuleType::AddFloatParameter(const char* name, float minimum, float maximum,
                                           float default_value, unsigned char extra) {
  parameters_.push_back(std::make_unique<CParameter>(name, minimum, default_value, maximum, extra));
  return parameters_.back().get();
}

// Ids are not compared with those already present. With a repeated id, FindMessage answers with
// the message that comes first in the list.
CMessage* CModuleType::AddMessage(int id, const char* name, const char* help) {
  messages_.push_back(std::make_unique<CMessage>(id, name, help));
  return messages_.back().get();
}

void CModuleType::SetFlag(int flag) {
  // Flags count from 1 and the array from 0, so flag 10 is flags_[9], while 0 and 11 are ignored.
  if (flag >= 1 && flag <= kFlagCount) flags_[flag - 1] = true;
}

bool CModuleType::GetFlag(int flag) const {
  return flag >= 1 && flag <= kFlagCount && flags_[flag - 1];
}

const char* CModuleType::GetInputName(int index) const {
  const OwnedText* name = At(inputs_, index);
  // Null can mean a bad index or an entry without text; comparing the index with GetInputCount
  // tells them apart.
  return name ? name->Get() : nullptr;
}

const char* CModuleType::GetOutputName(int index) const {
  const OwnedText* name = At(outputs_, index);
  return name ? name->Get() : nullptr;
}

CParameter* CModuleType::GetParameter(int index) { return At(parameters_, index); }
const CParameter* CModuleType::GetParameter(int index) const { return At(parameters_, index); }
CMessage* CModuleType::GetMessage(int index) { return At(messages_, index); }
const CMessage* CModuleType::GetMessage(int index) const { return At(messages_, index); }

CMessage* CModuleType::FindMessage(int id) const {
  for (const auto& message : messages_) {
    if (message->GetId() == id) return message.get();
  }
  return nullptr;
}

const CMessage* CModuleType::FindMessageByIndexWalk(int id) const {
  for (int index = 0;; ++index) {
    const CMessage* message = GetMessage(index);
    // One return serves both endings: the match, or null once index reaches the message count. The
    // loop has no other bound.
    if (!message || message->GetId() == id) return message;
  }
}

t_module* CModuleType::CreateModule(const char* header) const {
  return creator_ ? creator_(header) : nullptr;
}

void CModuleType::RemoveInputName(int index) { RemoveAt(&inputs_, index); }
void CModuleType::RemoveOutputName(int index) { RemoveAt(&outputs_, index); }
void CModuleType::RemoveParameter(int index) { RemoveAt(&parameters_, index); }
void CModuleType::RemoveMessage(int index) { RemoveAt(&messages_, index); }

// --- CCategory ------------------------------------------------------------------------------

CCategory::CCategory(const char* name, CTypeRepository* repository, CCategory* parent)
    : name_(name), repository_(repository), parent_(parent) {}

CCategory::~CCategory() {
  for (CModuleType* type : types_) {
    // Unregister reads the type's name to find its map entry, so it has to come before the delete.
    repository_->Unregister(type);
    delete type;
  }
  types_.clear();
  // Each sub-category detaches itself from this one as it goes.
  while (!categories_.empty()) delete categories_.front();
  // Whichever list holds this category must lose the pointer now, or its owner would later delete
  // the category a second time.
  if (parent_) {
    auto& siblings = parent_->categories_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else {
    repository_->Detach(this);
  }
}

CModuleType* CCategory::AddModuleType(const char* type_name) {
  // The name must be new to the whole repository, not just to this category. A type taken out by
  // RemoveModuleType still occupies its name.
  if (!type_name || repository_->FindModuleType(type_name)) return nullptr;
  auto type = std::make_unique<CModuleType>(type_name, this);
  // Register builds a std::string key from the name, which must not be null. The unique_ptr
  // destroys the rejected type.
  if (!type->GetName()) return nullptr;  // no memory for the name
  types_.push_back(type.get());
  repository_->Register(type.get());
  return type.release();
}

// Compares the direct sub-categories alone, so one name may occur under different parents. With a
// null name each call makes another category.
CCategory* CCategory::AddCategory(const char* name) {
  for (CCategory* category : categories_) {
    if (SameName(category->GetName(), name)) return category;
  }
  auto category = std::make_unique<CCategory>(name, repository_, this);
  categories_.push_back(category.get());
  return category.release();
}

CModuleType* CCategory::GetModuleType(int index) { return At(types_, index); }
const CModuleType* CCategory::GetModuleType(int index) const { return At(types_, index); }
CCategory* CCategory::GetCategory(int index) { return At(categories_, index); }
const CCategory* CCategory::GetCategory(int index) const { return At(categories_, index); }

// The type stays registered; the repository keeps it from here on, so that it is neither lost
// nor left pointing at a category that may go before it.
void CCategory::RemoveModuleType(const char* type_name) {
  auto found = std::find_if(types_.begin(), types_.end(), [type_name](const CModuleType* type) {
    return SameName(type->GetName(), type_name);
  });
  if (found == types_.end()) return;
  // The pointer is saved first because erase invalidates the iterator.
  CModuleType* type = *found;
  types_.erase(found);
  type->category_ = nullptr;
  repository_->Adopt(type);
}

// --- CTypeRepository ------------------------------------------------------------------------

CTypeRepository::~CTypeRepository() {
  while (!categories_.empty()) delete categories_.front();
  removed_types_.clear();
  names_.clear();
  types_.clear();
}

CCategory* CTypeRepository::AddCategory(const char* name) {
  if (CCategory* category = FindCategory(name)) return category;
  auto category = std::make_unique<CCategory>(name, this, nullptr);
  categories_.push_back(category.get());
  return category.release();
}

CModuleType* CTypeRepository::FindModuleType(const char* type_name) {
  if (!type_name) return nullptr;
  // Uses find because operator[] would insert an entry for an unknown name and so change the type
  // count.
  auto found = names_.find(type_name);
  return found == names_.end() ? nullptr : found->second;
}

const CModuleType* CTypeRepository::FindModuleType(const char* type_name) const {
  return const_cast<CTypeRepository*>(this)->FindModuleType(type_name);
}

CModuleType* CTypeRepository::GetModuleType(int index) { return At(types_, index); }
const CModuleType* CTypeRepository::GetModuleType(int index) const { return At(types_, index); }

CCategory* CTypeRepository::FindCategory(const char* name) {
  for (CCategory* category : categories_) {
    if (SameName(category->GetName(), name)) return category;
  }
  return nullptr;
}

const CCategory* CTypeRepository::FindCategory(const char* name) const {
  return const_cast<CTypeRepository*>(this)->FindCategory(name);
}

CCategory* CTypeRepository::GetCategory(int index) { return At(categories_, index); }
const CCategory* CTypeRepository::GetCategory(int index) const { return At(categories_, index); }

void CTypeRepository::Register(CModuleType* type) {
  // The map and the vector change together here and in Unregister, which keeps the count and the
  // valid indexes in step.
  names_[type->GetName()] = type;
  types_.push_back(type);
}

void CTypeRepository::Unregister(CModuleType* type) {
  if (type->GetName()) names_.erase(type->GetName());
  // The gap is closed, so types registered later move down one index.
  types_.erase(std::remove(types_.begin(), types_.end(), type), types_.end());
}

void CTypeRepository::Adopt(CModuleType* type) {
  // Ownership passes here; the category must already have dropped the type from its list, or both
  // would delete it.
  removed_types_.push_back(std::unique_ptr<CModuleType>(type));
}

void CTypeRepository::Detach(CCategory* category) {
  // Removes the pointer and deletes nothing, since the category's own destructor is the caller.
  categories_.erase(std::remove(categories_.begin(), categories_.end(), category),
                    categories_.end());
}
