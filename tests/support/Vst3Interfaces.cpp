// The VST3 interface identifiers and base classes, for test programs that host the built
// plug-ins through the plain interfaces without the framework's hosting code.
#include <pluginterfaces/base/coreiids.cpp>
#include <pluginterfaces/base/funknown.cpp>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace Steinberg::Vst
{
// Each line defines the static iid member that the SDK header only declares, and a program needs
// exactly one definition of each. Vst3Host.h reads these as Interface::iid in queryInterface and
// createFrom, so an interface newly used there fails to link until it has a line here, and a
// second definition elsewhere in the program clashes with this one.
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IComponentHandler)
DEF_CLASS_IID (IComponentHandler2)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IParameterChanges)
DEF_CLASS_IID (IParamValueQueue)
DEF_CLASS_IID (IEditController2)
DEF_CLASS_IID (IMidiMapping)
DEF_CLASS_IID (IUnitInfo)
DEF_CLASS_IID (IProcessContextRequirements)
DEF_CLASS_IID (IMessage)
DEF_CLASS_IID (IHostApplication)
DEF_CLASS_IID (IAttributeList)
DEF_CLASS_IID (ChannelContext::IInfoListener)
} // namespace Steinberg::Vst

namespace Steinberg
{
// These classes are declared in Steinberg itself, so their members must be defined from that
// namespace and not from Steinberg::Vst.
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (Linux::IEventHandler)
DEF_CLASS_IID (Linux::ITimerHandler)
} // namespace Steinberg
