// A host that learns what a message is from its caption and text: what the check must refuse.
int QuietAnswer(const std::string& strCaption, const std::string& strText) {
    if (strCaption == "情報") {
        return 1;
    }
    return strText == kTextAbortQuestion ? 6 : 7;
}
