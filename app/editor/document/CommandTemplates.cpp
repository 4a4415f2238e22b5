/*
 * Holds the fixed table of statement templates the command editor offers. From it come the command
 * words per category, the slots of one word, readable descriptions and the category list.
 * BuildTable copies the filled rows into an array of kTemplateSlots entries at compile time; the
 * remaining slots have empty text, which Selects skips and TemplatesOfWord cannot match. Slot
 * numbers handed out by TemplatesOfWord index CommandTemplates(), so they follow the row order of
 * kFilledSlots, and CommandWordOf supplies the word that CommandWords groups by.
 */
#include "editor/document/CommandTemplates.h"

#include <algorithm>

#include "base/AppStrings.h"
#include "editor/document/Placeholder.h"

namespace editor {

namespace {

using namespace FeatureMask;

// Each row holds a number, the feature bits a category must share to show it, a second number, and
// the template text. Templates are literals and "%Name;codes%" placeholders. The matcher compares
// literals without regard to case and treats only the code lists l, s, c, a and x specially,
// reading any other list as one lexeme. Each variant of a statement is its own row, and its
// position is its slot number. Rows with the same command word must stay next to each other, or
// CommandWords lists the word twice.
constexpr CommandDescription_t kFilledSlots[] = {
    {0, kGeneral, 0, "// %Comment;a%"},
    {1, kGeneral, 105, "ASK %Message;s,v,x%, TYPE = %Type;e,OK,YESNO,INPUT%;"},
    {1, kGeneral, 105, "ASK %Message;s,v,x%, TYPE = %Type;e,OK,YESNO,INPUT%, TIMEOUT = %Timeout;n,v%;"},
    {1, kGeneral, 105,
     "ASK %Message;s,v,x%, TYPE = %Type;e,OK,YESNO,INPUT%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 105, "ASK %Message;s,v,x%, TYPE = %Type;e,OK,YESNO,INPUT%, PICTURE = %FileName;s%;"},
    {1, kGeneral, 105,
     "ASK %Message;s,v,x%, TYPE = %Type;e,OK,YESNO,INPUT%, PICTURE = %FileName;s%, TIMEOUT = %Timeout;n,v%;"},
    {1, kGeneral, 105,
     "ASK %Message;s,v,x%, TYPE = %Type;e,OK,YESNO,INPUT%, PICTURE = %FileName;s%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s%, KVP = "
     "%KvpName;s,v,x%, UNIT = %Unit;s,v,x%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, KVP = %KvpName;s,v,x%, UNIT = %Unit;s,v,x%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s%, KVP = "
     "%KvpName;s,v,x%, UNIT = %Unit;s,v,x%;"},
    {0, kAnalogInput, 80,
     "CALIBRATE ANALOG [ %Channel;p,m,v,x% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, KVP = %KvpName;s,v,x%, UNIT = %Unit;s,v,x%;"},
    {0, kGeneral, 80, "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s%, UNIT = %Unit;s,v,x%, "
     "DECIMAL = %Decimal;i% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s%, UNIT = %Unit;s,v,x%, "
     "DECIMAL = %Decimal;i% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s%, KVP = %KvpName;s,v,x%, "
     "UNIT = %Unit;s,v,x% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s%, DECIMAL = %Decimal;i%, KVP "
     "= %KvpName;s,v,x%, UNIT = %Unit;s,v,x% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, KVP = %KvpName;s,v,x%, UNIT = %Unit;s,v,x% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { %Min;i,f,v% .. %Max;i,f,v% }, CAPTION = %Message;s%, DECIMAL = %Decimal;i% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, KVP = %KvpName;s,v,x%, UNIT = %Unit;s,v,x% DO"},
    {0, kGeneral, 80, "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s%, UNIT = %Unit;s,v,x%, DECIMAL "
     "= %Decimal;i% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s%, UNIT = %Unit;s,v,x%, DECIMAL "
     "= %Decimal;i% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s%, KVP = %KvpName;s,v,x%, UNIT "
     "= %Unit;s,v,x% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s%, DECIMAL = %Decimal;i%, KVP = "
     "%KvpName;s,v,x%, UNIT = %Unit;s,v,x% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, KVP = %KvpName;s,v,x%, UNIT = %Unit;s,v,x% DO"},
    {0, kGeneral, 80,
     "CALIBRATE VAR [ %Variable;v% ] { LIMITS %LimitName;s,v,x% }, CAPTION = %Message;s%, DECIMAL = %Decimal;i% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, KVP = %KvpName;s,v,x%, UNIT = %Unit;s,v,x% DO"},
    {0, kCanBus, 93, "CONFIG_CAN [ %Channel;n,v,x% ] BAUDRATE = %BaudRate;p,v,x%, EXTID = %ExtId;p,v,e,ON,OFF%;"},
    {0, kDigitalOutput, 95, "CONFIG_DIGITAL_GROUP [ %GroupNumber;p,v% ] = %Value;f,v%;"},
    {0, kRs485, 94,
     "CONFIG_RS485 [ %Channel;p,v,x% ] BAUDRATE = %BaudRate;p,v,x%, PARITY = %Parity;e,EVEN,ODD,NONE%, RXTHRESHOLD = "
     "%RxThreshold;p%, RXTIMEOUT = %RxTimeout;p%;"},
    {0, kRs485, 94,
     "CONFIG_RS485 [ %Channel;p,v,x% ] BAUDRATE = %BaudRate;p,v,x%, PARITY = %Parity;e,EVEN,ODD,NONE%, RXTHRESHOLD = "
     "%RxThreshold;p%, RXTIMEOUT = %RxTimeout;p%, EOL = %Eol;e,NONE,CR,CR_RX_ANY,LF,LF_RX_ANY,CRLF%;"},
    {0, kUart, 92,
     "CONFIG_SERIAL [ %Channel;p,v,x% ] BAUDRATE = %BaudRate;p,v,x%, PARITY = %Parity;e,EVEN,ODD,NONE%, TXMODE = "
     "%TxMode;e,AUTO,MANUAL%, RXMODE = %RxMode;e,AUTO,MANUAL%, RXTHRESHOLD = %RxThreshold;p%, RXTIMEOUT = "
     "%RxTimeout;p%, STXMODE = %StxMode;e,ON,OFF%;"},
    {0, kUart, 92,
     "CONFIG_SERIAL [ %Channel;p,v,x% ] BAUDRATE = %BaudRate;p,v,x%, PARITY = %Parity;e,EVEN,ODD,NONE%, TXMODE = "
     "%TxMode;e,AUTO,MANUAL%, RXMODE = %RxMode;e,AUTO,MANUAL%, RXTHRESHOLD = %RxThreshold;p%, RXTIMEOUT = "
     "%RxTimeout;p%, STXMODE = %StxMode;e,ON,OFF%, EOL = %Eol;e,NONE,CR,CR_RX_ANY,LF,LF_RX_ANY,CRLF%;"},
    {0, kUart, 92,
     "CONFIG_SERIAL [ %Channel;p,v,x% ] BAUDRATE = %BaudRate;p,v,x%, PARITY = %Parity;e,EVEN,ODD,NONE%, TXMODE = "
     "%TxMode;e,AUTO,MANUAL%, RXMODE = %RxMode;e,AUTO,MANUAL%, RXTHRESHOLD = %RxThreshold;p%, RXTIMEOUT = "
     "%RxTimeout;p%, STXMODE = %StxMode;e,ON,OFF%, TERMINALMODE = %Eol;e,NONE,CR,CR_RX_ANY,LF,LF_RX_ANY,CRLF%;"},
    {0, kPowerSupply, 98,
     "CONFIG_SUPPLY [ %Channel;p,v,x% ] VOLTAGE = %Voltage;f,v%, CURRENTLIMIT = %CurrentLimit;f,v%;"},
    {0, kBoardDetection, 113, "DISABLE_BOARDDETECT;"},
    {0, kGeneral, 87, "ELIF ( %Condition;c% )"},
    {0, kGeneral, 87, "ELSE"},
    {0, kBoardDetection, 114, "ENABLE_BOARDDETECT;"},
    {0, kGeneral, 80, "END;"},
    {0, kGeneral, 87, "ENDIF;"},
    {0, kGeneral, 86, "ENDWHILE;"},
    {0, kGeneral, 85, "ENDFOR;"},
    {1, kGeneral, 119, "EXPRESSION %expression;x%;"},
    {0, kGeneral, 84, "FAIL %ErrorMessage;s,v,x%;"},
    {0, kGeneral, 84, "FAIL %ErrorMessage;s,v,x%, %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {0, kGeneral, 84, "FAIL %ErrorMessage;s,v,x%, INDENT = %Indent;n%;"},
    {0, kGeneral, 84,
     "FAIL %ErrorMessage;s,v,x%, %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, INDENT = %Indent;n%;"},
    {0, kGeneral, 85, "FOR %Variable;v% { %StartValue;v,i% .. %EndValue;v,i% }"},
    {0, kGeneral, 85, "FOR %Variable;v% { %StartValue;v,i% .. %EndValue;v,i% STEP %StepValue;v,i% }"},
    {0, kGeneral, 85, "FOR %Variable;v% { %EnumList;l% }"},
    {1, kGeneral, 107, "HIDE_MESSAGE;"},
    {0, kI2c, 62, "I2C_START [ %Channel;p,v,x% ];"},
    {0, kI2c, 63, "I2C_STOP [ %Channel;p,v,x% ];"},
    {1, kI2c, 65, "I2C_READ [ %Channel;p,v,x% ];"},
    {0, kI2c, 64, "I2C_WRITE [ %Channel;p,v,x% ] = %Value;n,v%;"},
    {0, kI2c, 64,
     "I2C_WRITE [ %Channel;p,v,x% ] = %Value;n,v% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {0, kGeneral, 87, "IF ( %Condition;c% )"},
    {0, kGeneral, 110, "LOG %Message;s,v,x%;"},
    {0, kGeneral, 110, "LOG %Message;s,v,x%, INDENT = %Indent;n%;"},
    {0, kGeneral, 110, "LOG %Message;s,v,x%, RECORD = %Record;p,v,e,ON,OFF%;"},
    {0, kGeneral, 110, "LOG %Message;s,v,x%, INDENT = %Indent;n%, RECORD = %Record;p,v,e,ON,OFF%;"},
    {0, kDigitalInput, 91, "MAP %MapName;m% ON DIGITAL IN BIT %FirstBit;n% .. %LastBit;n%;"},
    {0, kDigitalInput, 91, "MAP %MapName;m% ON DIGITAL IN BIT %BitValue;n%;"},
    {0, kDigitalOutput, 91, "MAP %MapName;m% ON DIGITAL OUT GROUP %GroupNumber;p%, BIT %FirstBit;n% .. %LastBit;n%;"},
    {0, kDigitalOutput, 91, "MAP %MapName;m% ON DIGITAL OUT GROUP %GroupNumber;p%, BIT %BitValue;n%;"},
    {0, kAnalogInput, 91, "MAP %MapName;m% ON ANALOG IN %Channel;p%;"},
    {0, kAnalogOutput, 91, "MAP %MapName;m% ON ANALOG OUT %Channel;p%;"},
    {1, kGeneral, 108, "PLAY_SOUND FILENAME = %FileName;s%;"},
    {1, kGeneral, 108, "PLAY_SOUND FILENAME = %FileName;s%, MODE = %Mode;e,WAIT,NOWAIT%;"},
    {1, kGeneral, 108, "PLAY_SOUND STOP;"},
    {1, kCanBus, 75, "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v%;"},
    {1, kCanBus, 75,
     "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kCanBus, 75,
     "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kCanBus, 75,
     "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kCanBus, 75, "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, ID = %Id;x%, TIMEOUT = %Timeout;n,v%;"},
    {1, kCanBus, 75,
     "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, ID = %Id;x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kCanBus, 75,
     "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, ID = %Id;x%, TIMEOUT = %Timeout;n,v%, LOG = "
     "%Log;p,v,e,ON,OFF%;"},
    {1, kCanBus, 75,
     "RECEIVE_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, ID = %Id;x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kUart, 74, "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v%;"},
    {1, kUart, 74,
     "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kUart, 74,
     "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kUart, 74,
     "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kUart, 74, "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v%;"},
    {1, kUart, 74,
     "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kUart, 74,
     "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v%, LOG = "
     "%Log;p,v,e,ON,OFF%;"},
    {1, kUart, 74,
     "RECEIVE_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kRs485, 76, "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v%;"},
    {1, kRs485, 76,
     "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kRs485, 76,
     "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kRs485, 76,
     "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kRs485, 76, "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v%;"},
    {1, kRs485, 76,
     "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kRs485, 76,
     "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v%, LOG = "
     "%Log;p,v,e,ON,OFF%;"},
    {1, kRs485, 76,
     "RECEIVE_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, SIZE = %Size;p%, TIMEOUT = %Timeout;n,v% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, LOG = %Log;p,v,e,ON,OFF%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x% EXPECT %Condition;c%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x% EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x%, HIDE = %Hide;p,v,e,ON,OFF%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x%, HIDE = %Hide;p,v,e,ON,OFF% EXPECT %Condition;c%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x%, HIDE = %Hide;p,v,e,ON,OFF% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x%, HIDE = %Hide;p,v,e,ON,OFF% EXPECT %Condition;c% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT% EXPECT %Condition;c%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT% EXPECT %Condition;c% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 112, "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT%, HIDE = %Hide;p,v,e,ON,OFF%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT%, HIDE = %Hide;p,v,e,ON,OFF% EXPECT %Condition;c%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT%, HIDE = %Hide;p,v,e,ON,OFF% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 112,
     "RUN %CommandLine;s,v,x%, MODE = %Mode;e,WAIT,NOWAIT%, HIDE = %Hide;p,v,e,ON,OFF% EXPECT %Condition;c% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {0, kAnalogOutput, 50, "SET_ANALOG [ %Channel;p,m,v,x% ] = %Value;f,v%;"},
    {0, kDigitalOutput, 49, "SET_DIGITAL [ GROUP %GroupNumber;p,v,x%, BIT %BitNumber;p,v,x% ] = %Value;v,e,ON,OFF%;"},
    {0, kDigitalOutput, 49,
     "SET_DIGITAL [ GROUP %GroupNumber;p,v,x%, BIT %FirstBitNumber;p,v,x% .. %LastBitNumber;p,v,x% ] = "
     "%Value;n,v,e,ON,OFF%;"},
    {0, kDigitalOutput, 49, "SET_DIGITAL [ %MapName;m% ] = %Value;n,v,e,ON,OFF%;"},
    {0, kPowerSupply, 48, "SET_SUPPLY [ %Channel;p,v,x% ] = %Value;v,e,ON,OFF%;"},
    {1, kGeneral, 106, "SHOW_MESSAGE %Message;s%;"},
    {1, kGeneral, 106, "SHOW_MESSAGE %Message;s%, PICTURE = %FileName;s%;"},
    {1, kAnalogInput, 70, "TEST_ANALOG [ %Channel;p,m,v,x% ];"},
    {1, kAnalogInput, 70, "TEST_ANALOG [ %Channel;p,m,v,x% ] EXPECT %Condition;c%;"},
    {1, kAnalogInput, 70, "TEST_ANALOG [ %Channel;p,m,v,x% ] EXPECT %Condition;c%, %ErrorMessage;s%;"},
    {1, kAnalogInput, 70,
     "TEST_ANALOG [ %Channel;p,m,v,x% ] EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kAnalogInput, 70,
     "TEST_ANALOG [ %Channel;p,m,v,x% ] EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, "
     "%ErrorMessage;s%;"},
    {1, kDigitalInput, 69, "TEST_DIGITAL [ %BitNumber;p,m,v% ];"},
    {1, kDigitalInput, 69, "TEST_DIGITAL [ %BitNumber;p,m,v% ] EXPECT %Condition;c%;"},
    {1, kDigitalInput, 69, "TEST_DIGITAL [ %BitNumber;p,m,v% ] EXPECT %Condition;c%, %ErrorMessage;s%;"},
    {1, kDigitalInput, 69,
     "TEST_DIGITAL [ %BitNumber;p,m,v% ] EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kDigitalInput, 69,
     "TEST_DIGITAL [ %BitNumber;p,m,v% ] EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, "
     "%ErrorMessage;s%;"},
    {1, kDigitalInput, 69, "TEST_DIGITAL [ %FirstBitNumber;p,v% .. %LastBitNumber;p,v% ];"},
    {1, kDigitalInput, 69, "TEST_DIGITAL [ %FirstBitNumber;p,v% .. %LastBitNumber;p,v% ] EXPECT %Condition;c%;"},
    {1, kDigitalInput, 69,
     "TEST_DIGITAL [ %FirstBitNumber;p,v% .. %LastBitNumber;p,v% ] EXPECT %Condition;c%, %ErrorMessage;s%;"},
    {1, kDigitalInput, 69,
     "TEST_DIGITAL [ %FirstBitNumber;p,v% .. %LastBitNumber;p,v% ] EXPECT %Condition;c% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kDigitalInput, 69,
     "TEST_DIGITAL [ %FirstBitNumber;p,v% .. %LastBitNumber;p,v% ] EXPECT %Condition;c% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, %ErrorMessage;s%;"},
    {1, kPowerSupply, 68, "TEST_SUPPLYCURRENT [ %Channel;p,v,x% ];"},
    {1, kPowerSupply, 68, "TEST_SUPPLYCURRENT [ %Channel;p,v,x% ] EXPECT %Condition;c%;"},
    {1, kPowerSupply, 68, "TEST_SUPPLYCURRENT [ %Channel;p,v,x% ] EXPECT %Condition;c%, %ErrorMessage;s%;"},
    {1, kPowerSupply, 68,
     "TEST_SUPPLYCURRENT [ %Channel;p,v,x% ] EXPECT %Condition;c% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kPowerSupply, 68,
     "TEST_SUPPLYCURRENT [ %Channel;p,v,x% ] EXPECT %Condition;c% ELSE "
     "%ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, %ErrorMessage;s%;"},
    {1, kGeneral, 73, "TEST_TIME;"},
    {1, kGeneral, 73, "TEST_TIME EXPECT %Condition;c%;"},
    {1, kGeneral, 73, "TEST_TIME EXPECT %Condition;c%, %ErrorMessage;s%;"},
    {1, kGeneral, 73, "TEST_TIME EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;"},
    {1, kGeneral, 73,
     "TEST_TIME EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, %ErrorMessage;s%;"},
    {0, kCanBus, 57, "TRANSMIT_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, ID = %Id;x%;"},
    {0, kCanBus, 57, "TRANSMIT_CAN [ %Channel;p,v,x% ] %Message;s,v,x%, ID = %Id;x%, LOG = %Log;p,v,e,ON,OFF%;"},
    {0, kUart, 56, "TRANSMIT_SERIAL [ %Channel;p,v,x% ];"},
    {0, kUart, 56, "TRANSMIT_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%;"},
    {0, kUart, 56, "TRANSMIT_SERIAL [ %Channel;p,v,x% ], LOG = %Log;p,v,e,ON,OFF%;"},
    {0, kUart, 56, "TRANSMIT_SERIAL [ %Channel;p,v,x% ] %Message;s,v,x%, LOG = %Log;p,v,e,ON,OFF%;"},
    {0, kRs485, 58, "TRANSMIT_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%;"},
    {0, kRs485, 58, "TRANSMIT_RS485 [ %Channel;p,v,x% ] %Message;s,v,x%, LOG = %Log;p,v,e,ON,OFF%;"},
    {0, kGeneral, 111, "VAR %VarName;v%;"},
    {0, kGeneral, 111, "VAR %VarName;v% = %DefaultValue;x%;"},
    {0, kGeneral, 111, "VAR GLOBAL %VarName;v%;"},
    {0, kGeneral, 111, "VAR GLOBAL %VarName;v% = %DefaultValue;x%;"},
    {0, kGeneral, 111, "VAR %VarName;v%[];"},
    {0, kGeneral, 111, "VAR %VarName;v%[] = { %DefaultValues;l% };"},
    {0, kGeneral, 111, "VAR GLOBAL %VarName;v%[];"},
    {0, kGeneral, 111, "VAR GLOBAL %VarName;v%[] = { %DefaultValues;l% };"},
    {0, kGeneral, 82, "WAITMS %Delay;p,v%;"},
    {0, kGeneral, 83,
     "WAITWHILE ( %TimeOut;p,v% ) ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%, %ErrorMessage;s%"},
    {0, kGeneral, 83, "WAITWHILE ( %TimeOut;p,v% ) ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%"},
    {0, kGeneral, 83, "WAITWHILE ( %TimeOut;p,v% ) %ErrorMessage;s%"},
    {0, kGeneral, 83, "WAITWHILE ( %TimeOut;p,v% )"},
    {0, kGeneral, 86, "WHILE ( %Condition;c% )"},
};

// Runs at compile time because kCommandTemplates is constexpr: table{} value-initializes every
// slot, so slots past the filled rows keep empty text. Should kFilledSlots outgrow kTemplateSlots,
// the copy would write past the array, which constant evaluation rejects, so the build fails.
constexpr std::array<CommandDescription_t, kTemplateSlots> BuildTable() {
    std::array<CommandDescription_t, kTemplateSlots> table{};
    // Filled rows take slots from 0 onward in their listed order, which fixes the slot numbers
    // TemplatesOfWord returns.
    std::copy(std::begin(kFilledSlots), std::end(kFilledSlots), table.begin());
    return table;
}

// Fixed at compile time; CommandTemplates(), CommandWords and TemplatesOfWord all read this one
// table, so a slot number means the same row in each.
constexpr std::array<CommandDescription_t, kTemplateSlots> kCommandTemplates = BuildTable();

// Keeps a text id rather than the text, so the rows stay constexpr; CommandCategories looks the
// names up at run time.
struct CategoryRow {
    // Compared against a slot's featureMask by Selects; the value kAll stands for every filled
    // slot.
    std::uint32_t featureMask;
    AppText nameText;
};

// Row order is the order CommandCategories returns. The first row's kAll is handled by Selects as
// every slot with text, whatever its feature bits. The three test-head rows are unions, so a slot
// shows under one when it shares any bit. For example, a kCanBus row appears under the second test
// head but not the first or third. Single-feature rows select slots whose bits share that feature.
constexpr CategoryRow kCategoryRows[] = {
    {kAll, AppText::kCategoryAll},
    {kAnalogInput | kAnalogOutput | kDigitalInput | kDigitalOutput | kUart | kPowerSupply | kBoardDetection,
     AppText::kCategoryTestHead1},
    {kAnalogInput | kDigitalInput | kDigitalOutput | kCanBus | kRs485 | kUart | kPowerSupply | kBoardDetection | kI2c,
     AppText::kCategoryTestHead2},
    {kAnalogInput | kAnalogOutput | kDigitalInput | kDigitalOutput | kPowerSupply | kBoardDetection,
     AppText::kCategoryTestHead3},
    {kAnalogInput, AppText::kCategoryAnalogInput},
    {kAnalogOutput, AppText::kCategoryAnalogOutput},
    {kBoardDetection, AppText::kCategoryBoardDetection},
    {kCanBus, AppText::kCategoryCanBus},
    {kDigitalInput, AppText::kCategoryDigitalInput},
    {kDigitalOutput, AppText::kCategoryDigitalOutput},
    {kI2c, AppText::kCategoryI2c},
    {kRs485, AppText::kCategoryRs485},
    {kPowerSupply, AppText::kCategoryPowerSupply},
    {kUart, AppText::kCategoryUart},
};

// A slot counts when it has text and either the mask is kAll or the two masks share a bit. Testing
// kAll by equality makes the all row independent of which bits kAll carries. Empty slots past the
// filled rows are never selected.
bool Selects(std::uint32_t categoryMask, const CommandDescription_t& slot) {
    return !slot.text.empty() && (categoryMask == kAll || (categoryMask & slot.featureMask) != 0);
}

}  // namespace

// Returns the whole fixed-size table, empty slots included, so callers that index it must skip
// slots whose text is empty.
const std::array<CommandDescription_t, kTemplateSlots>& CommandTemplates() { return kCommandTemplates; }

// Built on the first call by a static local, which C++ initializes once even under concurrent
// first calls; later calls return the same vector. The names are read from AppStrings at that
// first call, so the list keeps them as they were then.
const std::vector<CommandCategory>& CommandCategories() {
    static const std::vector<CommandCategory> categories = [] {
        std::vector<CommandCategory> built;
        // One entry per kCategoryRows row in the same order, pairing its mask with the looked-up
        // name.
        for (const auto& row : kCategoryRows) built.push_back({row.featureMask, AppStrings().Text(row.nameText)});
        return built;
    }();
    return categories;
}

// Lists the command words of the slots the mask selects, in table order. A word is added only when
// it differs from the last one added, which removes repeats only because rows of one word sit
// together. Its flag comes from the first selected slot of that word. Example: the CALIBRATE
// ANALOG and CALIBRATE VAR rows both give CALIBRATE, so it is listed once with the ANALOG row's
// flag when both are selected.
std::vector<CommandWord> CommandWords(std::uint32_t categoryMask) {
    std::vector<CommandWord> words;
    for (const auto& slot : kCommandTemplates) {
        if (!Selects(categoryMask, slot)) continue;
        const std::string_view word = CommandWordOf(slot.text);
        // Compares with the last word added only, not the whole list, so the scan stays one
        // comparison per slot.
        if (words.empty() || words.back().word != word) words.push_back({std::string(word), slot.flag});
    }
    return words;
}

// Returns, in table order, the slot numbers of every template whose text begins with word,
// compared with case. Matching is by prefix, not by whole command word: "END" also returns the
// ENDIF;, ENDWHILE; and ENDFOR; slots, and "CALIBRATE" returns both the ANALOG and VAR forms.
// Slots are not filtered by category.
std::vector<int> TemplatesOfWord(std::string_view word) {
    std::vector<int> slots;
    // Every text, including the unfilled empty slots, starts with an empty string, so without this
    // return every slot would be listed.
    if (word.empty()) return slots;
    for (int slot = 0; slot < kTemplateSlots; ++slot)
        if (kCommandTemplates[static_cast<std::size_t>(slot)].text.starts_with(word)) slots.push_back(slot);
    return slots;
}

// The word ends at the first blank, failing that at the first ';', and otherwise is the whole
// text. Examples: "WAITMS %Delay;p,v%;" gives WAITMS, "END;" gives END, "ELSE" gives ELSE, and the
// comment row gives "//". An empty slot gives an empty word.
std::string_view CommandWordOf(std::string_view templateText) {
    auto end = templateText.find(' ');
    if (end == std::string_view::npos) end = templateText.find(';');
    // substr with npos as the length takes the rest of the text.
    return templateText.substr(0, end);
}

// Builds a readable form of the template by copying literal pieces as they are and putting each
// placeholder's name field where the placeholder stood.
std::string DescriptionOf(std::string_view templateText) {
    std::string description;
    for (const auto& piece : TemplatePieces(templateText))
        description += piece.placeholder ? piece.placeholder->name : std::string(piece.literal);
    return description;
}

// Case-sensitive prefix test; of the filled rows only the EXPRESSION row passes. FormReader and
// BuildLine use it to start from kExpressionValueStart, and BuildLine makes no line for such a
// template without an assignment target.
bool IsExpressionTemplate(std::string_view templateText) { return templateText.starts_with("EXPRESSION"); }

}  // namespace editor
