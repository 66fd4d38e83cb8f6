/*
 * Builds a tree from the top down: the repository makes categories, a category makes module types
 * or further categories, and a type is then given its names, descriptors and creator. Ownership
 * runs down the same path, while the repository also indexes the types by name and by registration
 * order, so a lookup needs no walk through the tree. These indexes hold plain pointers, so a
 * category registers a type when it makes it and unregisters it before deleting it. A type taken
 * out of its category passes to the repository and can still be found. Callers get borrowed
 * pointers, which last as long as the object or text behind them.
 */
#pragma once
// The catalogue of module types that the application, the panel and the library ask about: a
// tree of named categories holding module types, each with display names, help, an optional
// description (type_description.h), input and output names, parameter and message descriptors,
// ten flags and an optional creator. Each class is filled through its Fill interface and read
// through its Use interface, which adds the read operations.
//
// Nothing here is locked: the application builds and reads the repository on its GUI thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modular/type_description.h"

// Only pointers to the record are handled here, so its layout is not needed.
struct t_module;
using t_module_creator = t_module* (*)(const char* header);

// Reading and writing share one interface here, so whoever holds the message returned by
// AddMessage can still change it after it was added.
class KIVMessage {
 public:
  virtual ~KIVMessage() = default;
  virtual int GetId() const = 0;
  virtual const char* GetName() const = 0;
  virtual const char* GetHelp() const = 0;
  // Takes effect at the next FindMessage, which compares the ids as they stand; there is no index
  // to update.
  virtual void SetId(int id) = 0;
  virtual void SetName(const char* name) = 0;
  virtual void SetHelp(const char* help) = 0;
};

// A descriptor carries a float triple and an integer triple side by side, and IsFloat tells which
// kind it is marked as. The getters of the other kind still answer, with 0 unless a setter has
// changed them.
class KIVParameter {
 public:
  virtual ~KIVParameter() = default;
  virtual const char* GetName() const = 0;
  // Returns the stored int as it is, so after SetIsFloat(2) it gives 2; test it for nonzero and
  // not for 1.
  virtual int IsFloat() const = 0;
  virtual float GetFloatMin() const = 0;
  virtual float GetFloatDefault() const = 0;
  virtual float GetFloatMax() const = 0;
  virtual int GetIntMin() const = 0;
  virtual int GetIntDefault() const = 0;
  virtual int GetIntMax() const = 0;
  virtual unsigned char GetExtra() const = 0;
  virtual void SetName(const char* name) = 0;
  // Changes the mark and converts nothing: a descriptor made from the integers 0, 5, 10 and then
  // marked as float has 0 for its three float values until they are set.
  virtual void SetIsFloat(int is_float) = 0;
  virtual void SetFloatMin(float value) = 0;
  virtual void SetFloatDefault(float value) = 0;
  virtual void SetFloatMax(float value) = 0;
  virtual void SetIntMin(int value) = 0;
  virtual void SetIntDefault(int value) = 0;
  virtual void SetIntMax(int value) = 0;
  virtual void SetExtra(unsigned char extra) = 0;
};

// The Add methods below return pointers to these classes, which are defined further down.
class CCategory;
class CMessage;
class CParameter;

// The Add methods append, so a new entry's index equals the count before the call. Removal belongs
// to the Use interface, and a flag that has been set cannot be cleared through either.
class KIVModuleTypeFill {
 public:
  virtual ~KIVModuleTypeFill() = default;
  // A later call replaces the creator, and null takes it away, after which CreateModule gives
  // null.
  virtual void SetCreator(t_module_creator creator) = 0;
  virtual void SetNames(const char* display_name, const char* second_display_name,
                        const char* help) = 0;
  virtual void SetDescription(const char* description) = 0;
  virtual const char* AddInputName(const char* name) = 0;
  virtual const char* AddOutputName(const char* name) = 0;
  // The descriptor stays owned by the type and is the same object that GetParameter returns, so
  // changes made through the result are seen by later readers.
  virtual CParameter* AddIntParameter(const char* name, int minimum, int maximum,
                                      int default_value, unsigned char extra) = 0;
  virtual CParameter* AddFloatParameter(const char* name, float minimum, float maximum,
                                        float default_value, unsigned char extra) = 0;
  virtual CMessage* AddMessage(int id, const char* name, const char* help) = 0;
  // Sets flag 1 to 10 (nothing for another number).
  virtual void SetFlag(int flag) = 0;
  // These ten shorthands are not virtual; they pass through SetFlag, so an implementation
  // overrides that one method.
  void SetFlag1() { SetFlag(1); }
  void SetFlag2() { SetFlag(2); }
  void SetFlag3() { SetFlag(3); }
  void SetFlag4() { SetFlag(4); }
  void SetFlag5() { SetFlag(5); }
  void SetFlag6() { SetFlag(6); }
  void SetFlag7() { SetFlag(7); }
  void SetFlag8() { SetFlag(8); }
  void SetFlag9() { SetFlag(9); }
  void SetFlag10() { SetFlag(10); }
};

// Deriving from the Fill interface means that a holder of this one can also change the type. Code
// that should only read needs a const reference, which leaves out the Add, Set and Remove methods.
class KIVModuleTypeUse : public KIVModuleTypeFill {
 public:
  // Valid indexes run from 0 to the count less one; the getters by index give null for others.
  virtual int GetInputCount() const = 0;
  virtual int GetOutputCount() const = 0;
  virtual int GetParameterCount() const = 0;
  virtual int GetMessageCount() const = 0;
  // False for a flag outside 1..10.
  virtual bool GetFlag(int flag) const = 0;
  bool GetFlag1() const { return GetFlag(1); }
  bool GetFlag2() const { return GetFlag(2); }
  bool GetFlag3() const { return GetFlag(3); }
  bool GetFlag4() const { return GetFlag(4); }
  bool GetFlag5() const { return GetFlag(5); }
  bool GetFlag6() const { return GetFlag(6); }
  bool GetFlag7() const { return GetFlag(7); }
  bool GetFlag8() const { return GetFlag(8); }
  bool GetFlag9() const { return GetFlag(9); }
  bool GetFlag10() const { return GetFlag(10); }
  virtual const char* GetName() const = 0;
  virtual const char* GetDisplayName() const = 0;
  virtual const char* GetSecondDisplayName() const = 0;
  virtual const char* GetHelp() const = 0;
  // Null when the type has no description.
  virtual const char* GetDescription() const = 0;
  // The scanned description, null when there is none or it did not scan.
  virtual const t_type_description* GetParsedDescription() const = 0;
  virtual const char* GetInputName(int index) const = 0;
  virtual const char* GetOutputName(int index) const = 0;
  virtual CParameter* GetParameter(int index) = 0;
  virtual const CParameter* GetParameter(int index) const = 0;
  // Gives a modifiable message even from a const type, unlike the const GetMessage. Null when no
  // message has the id.
  virtual CMessage* FindMessage(int id) const = 0;
  virtual CMessage* GetMessage(int index) = 0;
  virtual const CMessage* GetMessage(int index) const = 0;
  // FindMessage's answer, found through GetMessage with 0, 1, 2... until it gives null.
  virtual const CMessage* FindMessageByIndexWalk(int id) const = 0;
  // Null once RemoveModuleType has taken the type out of its category, so test the result before
  // using it.
  virtual CCategory* GetCategory() const = 0;
  // The creator's module record for the header line, null without a creator.
  virtual t_module* CreateModule(const char* header) const = 0;
  virtual t_module_creator GetCreator() const = 0;
  // Each removal shifts the entries after it, so remove several from the highest index down. To
  // drop 1 and 3, take 3 first; after removing 1, the old 3 would be at 2.
  virtual void RemoveInputName(int index) = 0;
  virtual void RemoveOutputName(int index) = 0;
  virtual void RemoveParameter(int index) = 0;
  virtual void RemoveMessage(int index) = 0;
};

class CModuleType;

class KIVCategoryFill {
 public:
  virtual ~KIVCategoryFill() = default;
  // Null when the repository has a type of that name already.
  virtual CModuleType* AddModuleType(const char* type_name) = 0;
  // The sub-category of that name, made when missing.
  virtual CCategory* AddCategory(const char* name) = 0;
};

class KIVCategoryUse : public KIVCategoryFill {
 public:
  virtual const char* GetName() const = 0;
  virtual int GetModuleTypeCount() const = 0;
  // Covers the types held directly by this category. Those deeper in the tree are reached through
  // GetCategory.
  virtual CModuleType* GetModuleType(int index) = 0;
  virtual const CModuleType* GetModuleType(int index) const = 0;
  // Takes the first type of that name out of this category's list; the repository still knows
  // it and keeps it.
  virtual void RemoveModuleType(const char* type_name) = 0;
  virtual int GetCategoryCount() const = 0;
  virtual CCategory* GetCategory(int index) = 0;
  virtual const CCategory* GetCategory(int index) const = 0;
};

class KIVTypeRepositoryFill {
 public:
  virtual ~KIVTypeRepositoryFill() = default;
  virtual bool Init() = 0;
  // The top-level category of that name, made when missing.
  virtual CCategory* AddCategory(const char* name) = 0;
};

class KIVTypeRepositoryUse : public KIVTypeRepositoryFill {
 public:
  // Counts the registered types at every depth, including those taken out of their category.
  virtual int GetModuleTypeCount() const = 0;
  virtual CModuleType* FindModuleType(const char* type_name) = 0;
  virtual const CModuleType* FindModuleType(const char* type_name) const = 0;
  // By registration order.
  virtual CModuleType* GetModuleType(int index) = 0;
  virtual const CModuleType* GetModuleType(int index) const = 0;
  virtual int GetCategoryCount() const = 0;
  // Searches the top level alone and gives null for an unknown name, where AddCategory would make
  // the category.
  virtual CCategory* FindCategory(const char* name) = 0;
  virtual const CCategory* FindCategory(const char* name) const = 0;
  virtual CCategory* GetCategory(int index) = 0;
  virtual const CCategory* GetCategory(int index) const = 0;
};

// A text owned as a heap copy; null when never set, set to null, or out of memory.
class OwnedText {
 public:
  OwnedText() = default;
  explicit OwnedText(const char* text) { Set(text); }
  ~OwnedText();
  // A copied object would hold the same pointer and free it twice. Declaring these also suppresses
  // the move operations, so a vector holds OwnedText through unique_ptr.
  OwnedText(const OwnedText&) = delete;
  OwnedText& operator=(const OwnedText&) = delete;
  // Replaces the copy unless the pointer is the stored one.
  void Set(const char* text);
  // The pointer is good until Set is given a different one or the object is destroyed.
  const char* Get() const { return text_; }

 private:
  // Comes from kiv_strdup and is released with std::free, so do not store a literal or a new[]
  // buffer here.
  char* text_ = nullptr;
};

// The OwnedText members make a message impossible to copy, so it is handed around by pointer.
// Setting a name or help frees the old text and ends pointers obtained for it earlier.
class CMessage : public KIVMessage {
 public:
  CMessage(int id, const char* name, const char* help);
  int GetId() const override { return id_; }
  const char* GetName() const override { return name_.Get(); }
  const char* GetHelp() const override { return help_.Get(); }
  void SetId(int id) override { id_ = id; }
  void SetName(const char* name) override { name_.Set(name); }
  void SetHelp(const char* help) override { help_.Set(help); }

 private:
  OwnedText name_;
  OwnedText help_;
  int id_;
};

class CParameter : public KIVParameter {
 public:
  // A float descriptor (its integer values 0) or an integer one (its float values 0).
  CParameter(const char* name, float minimum, float default_value, float maximum,
             unsigned char extra);
  CParameter(const char* name, int minimum, int default_value, int maximum, unsigned char extra);

  const char* GetName() const override { return name_.Get(); }
  int IsFloat() const override { return is_float_; }
  float GetFloatMin() const override { return float_min_; }
  float GetFloatDefault() const override { return float_default_; }
  float GetFloatMax() const override { return float_max_; }
  int GetIntMin() const override { return int_min_; }
  int GetIntDefault() const override { return int_default_; }
  int GetIntMax() const override { return int_max_; }
  unsigned char GetExtra() const override { return extra_; }
  void SetName(const char* name) override { name_.Set(name); }
  void SetIsFloat(int is_float) override { is_float_ = is_float; }
  void SetFloatMin(float value) override { float_min_ = value; }
  void SetFloatDefault(float value) override { float_default_ = value; }
  void SetFloatMax(float value) override { float_max_ = value; }
  void SetIntMin(int value) override { int_min_ = value; }
  void SetIntDefault(int value) override { int_default_ = value; }
  void SetIntMax(int value) override { int_max_ = value; }
  void SetExtra(unsigned char extra) override { extra_ = extra; }

 private:
  OwnedText name_;
  // Each constructor sets just its own triple, so these zeros are what the other triple holds
  // afterwards.
  float float_min_ = 0, float_default_ = 0, float_max_ = 0;
  int int_min_ = 0, int_default_ = 0, int_max_ = 0;
  unsigned char extra_ = 0;
  int is_float_ = 0;
};

class CTypeRepository;

class CModuleType : public KIVModuleTypeUse {
 public:
  CModuleType(const char* type_name, CCategory* category);
  ~CModuleType() override;

  void SetCreator(t_module_creator creator) override { creator_ = creator; }
  void SetNames(const char* display_name, const char* second_display_name,
                const char* help) override;
  // Keeps a copy of a non-empty text and scans it; the scanned form is kept when the scan
  // succeeds.
  void SetDescription(const char* description) override;
  const char* AddInputName(const char* name) override;
  const char* AddOutputName(const char* name) override;
  CParameter* AddIntParameter(const char* name, int minimum, int maximum, int default_value,
                              unsigned char extra) override;
  CParameter* AddFloatParameter(const char* name, float minimum, float maximum,
                                float default_value, unsigned char extra) override;
  CMessage* AddMessage(int id, const char* name, const char* help) override;
  void SetFlag(int flag) override;

  int GetInputCount() const override { return static_cast<int>(inputs_.size()); }
  int GetOutputCount() const override { return static_cast<int>(outputs_.size()); }
  int GetParameterCount() const override { return static_cast<int>(parameters_.size()); }
  int GetMessageCount() const override { return static_cast<int>(messages_.size()); }
  bool GetFlag(int flag) const override;
  const char* GetName() const override { return type_name_.Get(); }
  const char* GetDisplayName() const override { return display_name_.Get(); }
  const char* GetSecondDisplayName() const override { return second_display_name_.Get(); }
  const char* GetHelp() const override { return help_.Get(); }
  const char* GetDescription() const override { return description_.Get(); }
  const t_type_description* GetParsedDescription() const override { return parsed_.get(); }
  const char* GetInputName(int index) const override;
  const char* GetOutputName(int index) const override;
  CParameter* GetParameter(int index) override;
  const CParameter* GetParameter(int index) const override;
  CMessage* FindMessage(int id) const override;
  CMessage* GetMessage(int index) override;
  const CMessage* GetMessage(int index) const override;
  const CMessage* FindMessageByIndexWalk(int id) const override;
  CCategory* GetCategory() const override { return category_; }
  t_module* CreateModule(const char* header) const override;
  t_module_creator GetCreator() const override { return creator_; }
  void RemoveInputName(int index) override;
  void RemoveOutputName(int index) override;
  void RemoveParameter(int index) override;
  void RemoveMessage(int index) override;

 private:
  // CCategory clears category_ when it gives a type up; there is no public setter for it.
  friend class CCategory;
  static constexpr int kFlagCount = 10;

  // Has no setter, because the repository's map is keyed by a copy of this text. A change here
  // would leave the type filed under its old name, and Unregister would miss that entry.
  OwnedText type_name_;
  OwnedText display_name_;
  OwnedText second_display_name_;
  OwnedText help_;
  OwnedText description_;
  // Belongs to the current description_: SetDescription resets it first and fills it again after a
  // successful scan.
  std::unique_ptr<t_type_description> parsed_;
  // The unique_ptr gives each entry a fixed address while the vector grows, which keeps the
  // pointers handed out by the Add methods usable. The three lists below work the same way.
  std::vector<std::unique_ptr<OwnedText>> inputs_;
  std::vector<std::unique_ptr<OwnedText>> outputs_;
  std::vector<std::unique_ptr<CMessage>> messages_;
  std::vector<std::unique_ptr<CParameter>> parameters_;
  // A borrowed pointer back to the owner, null after the type has been taken out.
  CCategory* category_;
  t_module_creator creator_ = nullptr;
  bool flags_[kFlagCount] = {};
};

class CCategory : public KIVCategoryUse {
 public:
  // Stores the links but enters the category in no list; AddCategory does that. A null parent
  // marks a top-level category, which the destructor then removes from the repository's list.
  CCategory(const char* name, CTypeRepository* repository, CCategory* parent);
  // Takes its types out of the repository and destroys them, then its sub-categories.
  ~CCategory() override;

  CModuleType* AddModuleType(const char* type_name) override;
  CCategory* AddCategory(const char* name) override;
  const char* GetName() const override { return name_.Get(); }
  int GetModuleTypeCount() const override { return static_cast<int>(types_.size()); }
  CModuleType* GetModuleType(int index) override;
  const CModuleType* GetModuleType(int index) const override;
  void RemoveModuleType(const char* type_name) override;
  int GetCategoryCount() const override { return static_cast<int>(categories_.size()); }
  CCategory* GetCategory(int index) override;
  const CCategory* GetCategory(int index) const override;
  CCategory* GetParent() const { return parent_; }

 private:
  friend class CTypeRepository;
  OwnedText name_;
  // Passed on to each sub-category, so the whole tree shares one repository. It must outlive the
  // category, whose destructor calls it.
  CTypeRepository* repository_;
  CCategory* parent_;
  std::vector<CModuleType*> types_;  // owned
  std::vector<CCategory*> categories_;  // owned
};

class CTypeRepository : public KIVTypeRepositoryUse {
 public:
  CTypeRepository() = default;
  ~CTypeRepository() override;
  // A copy would hold the same owned category pointers and delete them a second time.
  CTypeRepository(const CTypeRepository&) = delete;
  CTypeRepository& operator=(const CTypeRepository&) = delete;

  // There is nothing to prepare: the members start empty, and AddCategory works without this call.
  bool Init() override { return true; }
  CCategory* AddCategory(const char* name) override;
  // Equals the size of types_, because AddModuleType refuses repeated names and both containers
  // gain and lose a type together. Keep that so, as callers use this count to bound GetModuleType.
  int GetModuleTypeCount() const override { return static_cast<int>(names_.size()); }
  CModuleType* FindModuleType(const char* type_name) override;
  const CModuleType* FindModuleType(const char* type_name) const override;
  CModuleType* GetModuleType(int index) override;
  const CModuleType* GetModuleType(int index) const override;
  int GetCategoryCount() const override { return static_cast<int>(categories_.size()); }
  CCategory* FindCategory(const char* name) override;
  const CCategory* FindCategory(const char* name) const override;
  CCategory* GetCategory(int index) override;
  const CCategory* GetCategory(int index) const override;

 private:
  // CCategory makes and destroys the types, so it needs the private calls below. Others cannot
  // reach them and upset the match between the lists and the map.
  friend class CCategory;
  void Register(CModuleType* type);
  void Unregister(CModuleType* type);
  void Adopt(CModuleType* type);
  void Detach(CCategory* category);

  std::vector<CCategory*> categories_;  // owned
  std::vector<CModuleType*> types_;     // registration order; owned by their categories
  // The keys are copies of the names, so they do not depend on the life of the type's own text.
  // Each name leads to one type.
  std::map<std::string, CModuleType*> names_;
  // Types taken out of their category: still registered, owned here.
  std::vector<std::unique_ptr<CModuleType>> removed_types_;
};
