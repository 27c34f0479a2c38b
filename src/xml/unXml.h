#pragma once
// The XML element library: element tree, parser, writer and text forms.
#include "xml/XmlInterfaces.h"
#include "xml/XmlLogTarget.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "xml/XmlTextForms.h"
